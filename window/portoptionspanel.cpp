#include "window/portoptionspanel.h"

#include "toolkit/twips.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSerialPortInfo>
#include <QThread>

#include <memory>

namespace {

constexpr int kLabelLeft = 120;
constexpr int kLabelWidth = 855;
constexpr int kLabelHeight = 255;
constexpr int kListLeft = 960;
constexpr int kListWidth = 1095;
constexpr int kListHeight = 315;

QStringList presentDevices()
{
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(info.systemLocation());
    return names;
}

} // namespace

PortOptionsPanel::PortOptionsPanel(QWidget *parent)
    : QGroupBox(tr("Opciones de Puerto"), parent)
{
    setObjectName(QStringLiteral("Frame2"));
    setGeometry(Twips::rect(4080, 120, 2175, 2175));
    addRow(Option::Port, "Label6", tr("Com"), 360, "Combo5", 240,
           {QStringLiteral("Com 1"), QStringLiteral("Com 2"), QStringLiteral("Com 3"),
            QStringLiteral("Com 4")});
    addRow(Option::Speed, "Label5", tr("Velocidad"), 720, "Combo1", 600,
           {QStringLiteral("110"), QStringLiteral("150"), QStringLiteral("300"),
            QStringLiteral("600"), QStringLiteral("1200"), QStringLiteral("2400"),
            QStringLiteral("4800"), QStringLiteral("9600")});
    addRow(Option::Parity, "Label7", tr("Paridad"), 1080, "Combo2", 960,
           {tr("Sin Paridad"), tr("Paridad Par"), tr("Paridad Impar")});
    addRow(Option::DataBits, "Label8", tr("Datos"), 1440, "Combo3", 1320,
           {tr("7 Datos"), tr("8 Datos")});
    addRow(Option::StopBits, "Label9", tr("Parada"), 1800, "Combo4", 1680,
           {tr("1 Bit"), tr("2 Bit")});
    listPresentDevices();
}

PortOptionsPanel::~PortOptionsPanel()
{
    // The listing is short; its results simply go unused when the window ends first.
    if (m_lister) {
        m_lister->wait();
        delete m_lister;
    }
}

void PortOptionsPanel::listPresentDevices()
{
    // The devices present at start follow the numbered ports, by their system names, so that an
    // adapter can be picked without typing its path. Finding them walks the system's whole device
    // tree, a third of the start-up time, so it runs beside the start instead of before the window.
    auto found = std::make_shared<QStringList>();
    m_lister = QThread::create([found] { *found = presentDevices(); });
    connect(m_lister, &QThread::finished, this, [this, found] {
        list(Option::Port)->addItems(*found);
        m_lister->deleteLater();
        m_lister = nullptr;
    });
    m_lister->start();
}

void PortOptionsPanel::addRow(Option option, const char *labelName, const QString &caption,
                              int labelTop, const char *listName, int listTop,
                              const QStringList &entries)
{
    auto *label = new QLabel(caption, this);
    label->setObjectName(QLatin1String(labelName));
    label->setGeometry(Twips::rect(kLabelLeft, labelTop, kLabelWidth, kLabelHeight));

    auto *list = new QComboBox(this);
    list->setObjectName(QLatin1String(listName));
    list->setGeometry(Twips::rect(kListLeft, listTop, kListWidth, kListHeight));
    list->setEditable(true);
    // Typed values are settings, not new entries of the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    list->addItems(entries);
    list->setCurrentIndex(-1);
    list->setEditText(QString());
    list->setAccessibleName(caption);
    label->setBuddy(list);
    m_rows[std::size_t(option)].list = list;

    connect(list, &QComboBox::activated, this, [this, option] { offer(option); });
    connect(list->lineEdit(), &QLineEdit::editingFinished, this, [this, option] { offer(option); });
}

QComboBox *PortOptionsPanel::list(Option option) const
{
    return m_rows[std::size_t(option)].list;
}

void PortOptionsPanel::offer(Option option)
{
    const Row &row = m_rows[std::size_t(option)];
    const QString text = row.list->currentText();
    // Enter both picks and finishes editing; a value already taken or refused is not offered
    // twice.
    if (text == row.accepted)
        return;
    emit chosen(option, text);
}

void PortOptionsPanel::accept(Option option)
{
    Row &row = m_rows[std::size_t(option)];
    row.accepted = row.list->currentText();
}

void PortOptionsPanel::revert(Option option)
{
    Row &row = m_rows[std::size_t(option)];
    const QSignalBlocker quiet(row.list);
    const int index = row.list->findText(row.accepted);
    row.list->setCurrentIndex(index);
    row.list->setEditText(row.accepted);
}
