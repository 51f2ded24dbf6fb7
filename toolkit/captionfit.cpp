/*
 * Compares the texts of labels, group boxes and buttons with the room in their boxes, and lowers
 * the window's font step by step while one of them overflows.
 */
#include "toolkit/captionfit.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

// Room that frames and buttons keep for themselves beside their text.
constexpr int kFrameTitleMargin = 16;
constexpr int kButtonMargin = 8;

bool labelFits(const QLabel *label)
{
    if (label->text().isEmpty())
        return true;
    // Wrapped text is judged by the height it needs at the label's width.
    if (label->wordWrap())
        return label->heightForWidth(label->contentsRect().width()) <= label->contentsRect().height();
    return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
}

} // namespace

bool captionsFit(const QWidget *window)
{
    for (const QLabel *label : window->findChildren<QLabel *>()) {
        if (!labelFits(label))
            return false;
    }
    for (const QGroupBox *frame : window->findChildren<QGroupBox *>()) {
        if (frame->fontMetrics().horizontalAdvance(frame->title()) > frame->width() - kFrameTitleMargin)
            return false;
    }
    for (const QPushButton *button : window->findChildren<QPushButton *>()) {
        if (button->fontMetrics().horizontalAdvance(button->text()) > button->width() - kButtonMargin)
            return false;
    }
    return true;
}

void fitCaptions(QWidget *window, qreal smallestPointSize)
{
    QFont font = window->font();
    // The next size is checked before it is set: from 9 with a smallest size of 8 it tries 8.5 and
    // 8, then stops even if a caption still overflows.
    while (!captionsFit(window) && font.pointSizeF() - 0.5 >= smallestPointSize) {
        font.setPointSizeF(font.pointSizeF() - 0.5);
        window->setFont(font);
    }
}
