#include "window/portoptionspanel.h"

#include "link/devicelister.h"
#include "widgetkit/twips.h"
#include "window/portlist.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

#include <utility>

namespace {

constexpr int kLabelLeft = 120;
constexpr int kLabelWidth = 855;
constexpr int kLabelHeight = 255;
constexpr int kListLeft = 960;
constexpr int kListWidth = 1095;
constexpr int kListHeight = 315;

// An editable list with these entries.
QComboBox *listOf(const QStringList &entries, QWidget *parent)
{
    auto *list = new QComboBox(parent);
    list->setEditable(true);
    list->addItems(entries);
    return list;
}

} // namespace

PortOptionsPanel::PortOptionsPanel(QWidget *parent)
    : WholeFrame(tr("Opciones de Puerto"), parent)
    , m_lister(new DeviceLister(this))
{
    setObjectName(QStringLiteral("Frame2"));
    setGeometry(Twips::rect(4080, 120, 2175, 2175));
    auto *ports = new PortList({QStringLiteral("Com 1"), QStringLiteral("Com 2"),
                                QStringLiteral("Com 3"), QStringLiteral("Com 4")},
                               this);
    addRow(Option::Port, "Label6", tr("Com"), 360, ports, "Combo5", 240);
    addRow(Option::Speed, "Label5", tr("Velocidad"), 720,
           listOf(SettingCatalog::panelEntries(Option::Speed), this), "Combo1", 600);
    addRow(Option::Parity, "Label7", tr("Paridad"), 1080,
           listOf(SettingCatalog::panelEntries(Option::Parity), this), "Combo2", 960);
    addRow(Option::DataBits, "Label8", tr("Datos"), 1440,
           listOf(SettingCatalog::panelEntries(Option::DataBits), this), "Combo3", 1320);
    addRow(Option::StopBits, "Label9", tr("Parada"), 1800,
           listOf(SettingCatalog::panelEntries(Option::StopBits), this), "Combo4", 1680);

    // The devices present follow the numbered ports, by their system names, so that an adapter
    // can be picked without typing its path. They are looked for once the window is first drawn
    // (see paintEvent()), and again each time the list opens, so that an adapter plugged in later
    // shows up and one pulled out goes.
    connect(ports, &PortList::opening, m_lister, &DeviceLister::refresh);
    connect(m_lister, &DeviceLister::listed, ports, &PortList::showDevices);
}

void PortOptionsPanel::paintEvent(QPaintEvent *event)
{
    WholeFrame::paintEvent(event);
    // The first frame does not need the devices, and a listing's thread running beside the start
    // slowed it by several per cent; it begins once the frame this paint belongs to is done.
    if (!std::exchange(m_drawn, true))
        QMetaObject::invokeMethod(m_lister, &DeviceLister::refresh, Qt::QueuedConnection);
}

bool PortOptionsPanel::eventFilter(QObject *watched, QEvent *event)
{
    // Seen before the list hands the focus change to its field, which then finishes its editing.
    if (event->type() == QEvent::FocusOut)
        m_windowLeft = static_cast<QFocusEvent *>(event)->reason() == Qt::ActiveWindowFocusReason;
    else if (event->type() == QEvent::FocusIn)
        m_windowLeft = false;
    return WholeFrame::eventFilter(watched, event);
}

void PortOptionsPanel::addRow(Option option, const char *labelName, const QString &caption,
                              int labelTop, QComboBox *list, const char *listName, int listTop)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(Twips::rect(kLabelLeft, labelTop, kLabelWidth, kLabelHeight));

    list->setObjectName(QLatin1String(listName));
    list->setGeometry(Twips::rect(kListLeft, listTop, kListWidth, kListHeight));
    // Typed values are settings, not new entries of the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    // A typed value is taken as typed: inline completion would turn "4" into 4800 and a part
    // of a device's name into that device. The entries are offered in the popup.
    list->setCompleter(nullptr);
    list->setCurrentIndex(-1);
    list->setEditText(QString());
    list->setAccessibleName(caption);
    label->setBuddy(list);
    m_rows[std::size_t(option)].list = list;

    // The closed list is narrower than its longest entries ("Paridad Impar"), which only its
    // popup shows whole; its tooltip gives whatever it holds, whole.
    connect(list, &QComboBox::editTextChanged, list, [list](const QString &text) { list->setToolTip(text); });
    // A chosen entry wider than the list shows from its start, not from its end.
    connect(list, &QComboBox::activated, list->lineEdit(), [line = list->lineEdit()] { line->home(false); });
    connect(list, &QComboBox::activated, this, [this, option] { offer(option, false); });
    // Another window taking over (a click elsewhere on the desktop, Alt+Tab) takes the focus from
    // the list too, but is no choice: what was typed waits, as in any Windows program, until the
    // focus leaves the list inside the window. Applying it there would put a refusal in front
    // of the user's next click, on Salir too.
    list->installEventFilter(this);
    connect(list->lineEdit(), &QLineEdit::editingFinished, this, [this, option, list] {
        if (m_windowLeft && !list->hasFocus())
            return;
        offer(option, !list->hasFocus());
    });
}

QComboBox *PortOptionsPanel::list(Option option) const
{
    return m_rows[std::size_t(option)].list;
}

void PortOptionsPanel::offer(Option option, bool leaving)
{
    const Row &row = m_rows[std::size_t(option)];
    const QString text = row.list->currentText();
    // Enter both picks and finishes editing; a value already taken or refused is not offered
    // twice.
    if (text == row.accepted)
        return;
    emit chosen(option, text, leaving);
}

void PortOptionsPanel::accept(Option option)
{
    Row &row = m_rows[std::size_t(option)];
    row.accepted = row.list->currentText();
}

QString PortOptionsPanel::accepted(Option option) const
{
    return m_rows[std::size_t(option)].accepted;
}

void PortOptionsPanel::restore(Option option, const QString &text)
{
    m_rows[std::size_t(option)].accepted = text;
    revert(option);
}

void PortOptionsPanel::revert(Option option)
{
    Row &row = m_rows[std::size_t(option)];
    const QSignalBlocker quiet(row.list);
    const int index = row.list->findText(row.accepted);
    row.list->setCurrentIndex(index);
    row.list->setEditText(row.accepted);
}
