#include "widgetkit/captionfit.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>

#include <cstdio>

namespace {

// Room that frames and buttons keep for themselves beside their text.
constexpr int kFrameTitleMargin = 16;
constexpr int kButtonMargin = 8;
// QLineEdit keeps this many pixels free on each side of its text, inside its frame.
constexpr int kLineEditTextMargin = 2;
// Room that a list's popup keeps beside an entry's text: the item's margins and a scroll bar.
constexpr int kPopupItemMargin = 28;
const char *const kWidestContent = "recepcionWidestContent";

QString describe(const QWidget *widget, const QString &text, int needed, int room)
{
    return QStringLiteral("%1 '%2': %3 px in %4").arg(widget->objectName(), text).arg(needed).arg(room);
}

// The width a line edit has for its text, inside its frame and margins.
int textRoom(const QLineEdit *field)
{
    QStyleOptionFrame option;
    option.initFrom(field);
    option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field) : 0;
    const QRect contents = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
    const QMargins margins = field->textMargins();
    return contents.width() - margins.left() - margins.right() - 2 * kLineEditTextMargin;
}

void checkLabel(const QLabel *label, QStringList &cut)
{
    if (label->text().isEmpty())
        return;
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        const int needed = label->heightForWidth(room.width());
        if (needed > room.height())
            cut.append(describe(label, label->text(), needed, room.height()) + QStringLiteral(" high"));
        return;
    }
    const int needed = label->fontMetrics().horizontalAdvance(label->text());
    if (needed > room.width())
        cut.append(describe(label, label->text(), needed, room.width()));
}

void checkText(const QWidget *widget, const QString &text, int room, QStringList &cut)
{
    const int needed = widget->fontMetrics().horizontalAdvance(text);
    if (needed > room)
        cut.append(describe(widget, text, needed, room));
}

// A measure of how the window's font draws its texts: equal for two sizes that draw the same.
int drawnWidth(const QWidget *window)
{
    const QFontMetrics metrics(window->font());
    return metrics.horizontalAdvance(QStringLiteral("Hexadecimal Sin Paridad 01234567")) * 1000 + metrics.height();
}

// Makes each list's popup as wide as its widest entry needs, in the list's font.
QStringList cutTextsWithWidePopups(QWidget *window)
{
    for (QComboBox *list : window->findChildren<QComboBox *>()) {
        int widest = 0;
        for (int i = 0; i < list->count(); ++i)
            widest = qMax(widest, list->fontMetrics().horizontalAdvance(list->itemText(i)));
        list->view()->setMinimumWidth(widest + kPopupItemMargin);
    }
    return cutTexts(window);
}

} // namespace

void setWidestContent(QLineEdit *field, const QString &text)
{
    field->setProperty(kWidestContent, text);
}

QStringList cutTexts(const QWidget *window)
{
    QStringList cut;
    for (const QLabel *label : window->findChildren<QLabel *>())
        checkLabel(label, cut);
    for (const QGroupBox *frame : window->findChildren<QGroupBox *>())
        checkText(frame, frame->title(), frame->width() - kFrameTitleMargin, cut);
    for (const QPushButton *button : window->findChildren<QPushButton *>())
        checkText(button, button->text(), button->width() - kButtonMargin, cut);
    // A list's entries are read in full in its popup, which fitCaptions() makes as wide as
    // they need; the closed list shows the chosen entry from its start.
    for (const QComboBox *list : window->findChildren<QComboBox *>()) {
        const int room = qMax(list->width(), list->view()->minimumWidth()) - kPopupItemMargin;
        for (int i = 0; i < list->count(); ++i)
            checkText(list, list->itemText(i), room, cut);
    }
    for (const QLineEdit *field : window->findChildren<QLineEdit *>()) {
        const QString widest = field->property(kWidestContent).toString();
        if (!widest.isEmpty())
            checkText(field, widest, textRoom(field), cut);
    }
    return cut;
}

void fitCaptions(QWidget *window, qreal smallestPointSize)
{
    QFont font = window->font();
    QStringList cut = cutTextsWithWidePopups(window);
    while (!cut.isEmpty()) {
        QFont smaller = font;
        smaller.setPointSizeF(font.pointSizeF() - 0.5);
        if (smaller.pointSizeF() < smallestPointSize)
            break;
        const int before = drawnWidth(window);
        window->setFont(smaller);
        // A size that draws as the last one did (the same pixels, or a face of fixed sizes) means
        // that no smaller one will help.
        if (drawnWidth(window) == before) {
            window->setFont(font);
            break;
        }
        font = smaller;
        cut = cutTextsWithWidePopups(window);
    }
    if (!cut.isEmpty()) {
        const QString message = QCoreApplication::translate(
            "CaptionFit", "Aviso: en la letra %1 de %2 puntos no caben: %3")
            .arg(QFontInfo(window->font()).family())
            .arg(QFontInfo(window->font()).pointSizeF())
            .arg(cut.join(QStringLiteral("; ")));
        std::fputs((message + QLatin1Char('\n')).toLocal8Bit().constData(), stderr);
        std::fflush(stderr);
    }
}
