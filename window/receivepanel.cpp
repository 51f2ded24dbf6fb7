#include "window/receivepanel.h"

#include "link/linktext.h"
#include "toolkit/renderings.h"
#include "widgetkit/captionfit.h"
#include "widgetkit/twips.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>

#include <algorithm>
#include <limits>

namespace {

constexpr int kLabelLeft = 120;
constexpr int kLabelHeight = 255;
constexpr int kFieldLeft = 1200;
constexpr int kFieldWidth = 855;
constexpr int kFieldHeight = 285;
// A tooltip shows this many of a reply's bytes; the count says how many there are.
constexpr qsizetype kDescribedBytes = 32;

} // namespace

ReceivePanel::ReceivePanel(QWidget *parent)
    : WholeFrame(tr("Recepcion"), parent)
{
    setObjectName(QStringLiteral("Frame1"));
    setGeometry(Twips::rect(120, 120, 2295, 2175));
    m_decimal = addRow("Label1", tr("Decimal"), "Text1", 615, 240);
    m_hexadecimal = addRow("Label2", tr("Hexadecimal"), "Text2", 975, 600);
    m_binary = addRow("Label3", tr("Binario"), "Text3", 615, 960);
    m_octal = addRow("Label4", tr("Octal"), "Text4", 615, 1320);
    m_ascii = addRow("Label10", tr("Ascii"), "Text5", 615, 1680);
    // Control bytes show as nothing in the field; its tooltip and its menu give every byte.
    connect(m_ascii, &QLineEdit::textChanged, this, &ReceivePanel::describeAscii);
    m_ascii->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_ascii, &QLineEdit::customContextMenuRequested, this, &ReceivePanel::showAsciiMenu);
    // The widest text each number field shows, which the window's font must fit in full.
    setWidestContent(m_decimal, QStringLiteral("255"));
    setWidestContent(m_hexadecimal, QStringLiteral("FF"));
    setWidestContent(m_binary, QStringLiteral("00000000"));
    setWidestContent(m_octal, QStringLiteral("377"));
}

QString ReceivePanel::bytesDescription(const QByteArray &bytes)
{
    const QString count = bytes.size() == 1 ? tr("1 byte") : tr("%1 bytes").arg(bytes.size());
    QString listed = Renderings::hexBytes(bytes.first(std::min(bytes.size(), kDescribedBytes)));
    if (bytes.size() > kDescribedBytes)
        listed += QStringLiteral(" …");
    return count + QLatin1String(": ") + listed;
}

void ReceivePanel::describeAscii(const QString &text)
{
    // Every character of a reply stands for one byte; text typed into the field may not.
    const std::optional<QByteArray> bytes = LinkText::toBytes(text);
    const QString description = bytes && !bytes->isEmpty() ? bytesDescription(*bytes) : QString();
    m_ascii->setToolTip(description);
    m_ascii->setAccessibleDescription(description);
}

void ReceivePanel::showAsciiMenu(const QPoint &position)
{
    QMenu *menu = m_ascii->createStandardContextMenu();
    menu->setAttribute(Qt::WA_DeleteOnClose);
    auto *copyHex = new QAction(tr("Copiar como hexadecimal"), menu);
    copyHex->setObjectName(QStringLiteral("copy-hexadecimal"));
    const std::optional<QByteArray> bytes = LinkText::toBytes(m_ascii->text());
    copyHex->setEnabled(bytes && !bytes->isEmpty());
    if (bytes) {
        connect(copyHex, &QAction::triggered, this, [hex = Renderings::hexBytes(*bytes)] {
            QGuiApplication::clipboard()->setText(hex);
        });
    }
    // Beside Qt's own "Copiar": named so since Qt 6.5, known by its caption before.
    const QList<QAction *> actions = menu->actions();
    const QString qtCopy = QCoreApplication::translate("QLineEdit", "&Copy");
    const auto copy = std::find_if(actions.cbegin(), actions.cend(), [&qtCopy](const QAction *action) {
        return action->objectName() == QLatin1String("edit-copy")
            || action->text().section(QLatin1Char('\t'), 0, 0) == qtCopy;
    });
    if (copy != actions.cend() && copy + 1 != actions.cend())
        menu->insertAction(*(copy + 1), copyHex);
    else
        menu->addAction(copyHex);
    menu->popup(m_ascii->mapToGlobal(position));
}

QLineEdit *ReceivePanel::addRow(const char *labelName, const QString &caption,
                                const char *fieldName, int labelWidth, int top)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(Twips::rect(kLabelLeft, top, labelWidth, kLabelHeight));
    auto *field = new QLineEdit(this);
    field->setObjectName(QLatin1String(fieldName));
    field->setGeometry(Twips::rect(kFieldLeft, top, kFieldWidth, kFieldHeight));
    // A reply can be longer than QLineEdit's default limit of 32767 characters; none is cut.
    field->setMaxLength(std::numeric_limits<int>::max());
    field->setAccessibleName(caption);
    label->setBuddy(field);
    return field;
}

void ReceivePanel::showReply(const QByteArray &reply)
{
    const auto first = quint8(reply.front());
    m_decimal->setText(Renderings::decimal(first));
    m_hexadecimal->setText(Renderings::hexadecimal(first));
    m_binary->setText(Renderings::binary(first));
    m_octal->setText(Renderings::octal(first));
    m_ascii->setText(LinkText::fromBytes(reply));
}
