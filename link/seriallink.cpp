#include "link/seriallink.h"

#include "link/lineend.h"
#include "link/linereadback.h"
#include "link/linkmessages.h"
#include "link/portnames.h"

#include <QCoreApplication>
#include <QScopedValueRollback>

SerialLink::SerialLink(QObject *parent)
    : QObject(parent)
    , m_id(PortNames::portNumber(1))
{
    setObjectName(QStringLiteral("Comm1"));
    m_received.reserve(kReceiveCapacity);
}

SerialLink::~SerialLink()
{
    closePort();
}

void SerialLink::setPort(const PortId &port)
{
    m_id = port;
}

bool SerialLink::portOpen() const
{
    return m_port && m_port->isOpen();
}

bool SerialLink::setPortOpen(bool open)
{
    if (!open) {
        closePort();
        return true;
    }
    if (portOpen())
        return true;
    auto *fresh = new QSerialPort(this);
    if (std::optional<QString> why = openPort(fresh, m_id)) {
        delete fresh;
        m_failure = *why;
        return false;
    }
    m_port = fresh;
    m_failed = false;
    m_failure.clear();
    return true;
}

std::optional<QString> SerialLink::openPort(QSerialPort *port, const PortId &id)
{
    QScopedValueRollback quiet(m_configuring, m_configuring + 1);
    port->setPortName(id.device);
    port->setBaudRate(m_settings.baudRate);
    port->setDataBits(m_settings.dataBits);
    port->setParity(m_settings.parity);
    port->setStopBits(m_settings.stopBits);
    port->setFlowControl(QSerialPort::NoFlowControl);
    connect(port, &QSerialPort::readyRead, this, [this, port] { takeArrived(port); });
    connect(port, &QSerialPort::errorOccurred, this,
            [this, port](QSerialPort::SerialPortError error) { handleError(port, error); });
    if (!port->open(QIODevice::ReadWrite))
        return LinkMessages::openFailed(id, port->error(), port->errorString());
    // Another port takes the line's settings as it opens; its driver may keep others.
    std::optional<SettingRefusal> refusal = driverRefusal(*port, m_settings);
    if (!refusal)
        refusal = notTaken(*port, m_settings);
    if (refusal) {
        port->close();
        return LinkMessages::openedWithOtherSettings(id, *refusal);
    }
    // A line without modem control (a pseudo-terminal, some USB adapters) refuses DTR and RTS
    // with "Inappropriate ioctl for device"; it still carries data, so that is no fault.
    port->setDataTerminalReady(true);
    port->setRequestToSend(false);
    port->clearError();
    return std::nullopt;
}

void SerialLink::closePort()
{
    if (!m_port)
        return;
    QSerialPort *port = std::exchange(m_port, nullptr);
    port->disconnect(this);
    if (port->isOpen()) {
        // Hand what is still queued to the driver before the device goes.
        port->flush();
        port->close();
    }
    port->deleteLater();
}

bool SerialLink::output(const QByteArray &bytes)
{
    if (bytes.isEmpty())
        return true;
    if (!portOpen())
        return false;
    const qint64 written = m_port->write(bytes);
    if (written != bytes.size()) {
        fail(LinkMessages::writeFailed(m_id, m_port->errorString()));
        return false;
    }
    m_port->flush();
    return true;
}

QByteArray SerialLink::input()
{
    QByteArray taken = m_received;
    m_received.clear();
    m_received.reserve(kReceiveCapacity);
    return taken;
}

qint64 SerialLink::takeLostCount()
{
    return std::exchange(m_lost, 0);
}

void SerialLink::takeArrived(QSerialPort *source)
{
    const QByteArray chunk = source->readAll();
    if (chunk.isEmpty())
        return;
    const qsizetype room = kReceiveCapacity - m_received.size();
    const qsizetype kept = std::min(room, chunk.size());
    m_received.append(chunk.constData(), kept);
    m_lost += chunk.size() - kept;
    emit received();
}

void SerialLink::handleError(QSerialPort *source, QSerialPort::SerialPortError error)
{
    // open() announces NoError when it clears the last error.
    if (error == QSerialPort::NoError || m_configuring > 0 || source != m_port || m_failed)
        return;
    // Raised by lines without modem control; reading and writing still work there.
    if (error == QSerialPort::UnsupportedOperationError) {
        source->clearError();
        return;
    }
    const QString cause = source->errorString();
    if (error == QSerialPort::WriteError)
        fail(LinkMessages::writeFailed(m_id, cause));
    else
        fail(LinkMessages::lineLost(m_id, LineEnd::of(*source, m_id.device), cause));
}

void SerialLink::fail(const QString &message)
{
    if (m_failed)
        return;
    m_failed = true;
    m_failure = message;
    // Closing at the first fault matters: a port whose device vanished keeps raising errors, and
    // spinning a core, for as long as it stays open. Bytes received before the fault stay in the
    // receive buffer.
    if (m_port)
        takeArrived(m_port);
    closePort();
    // Reported from the event loop, so that whoever is sending or reading finishes first.
    QMetaObject::invokeMethod(
        this, [this, message] { emit lineFailed(message); }, Qt::QueuedConnection);
}

std::optional<SettingRefusal> SerialLink::applySettings(const LinkSettings &settings)
{
    if (!portOpen()) {
        m_settings = settings;
        return std::nullopt;
    }
    QScopedValueRollback quiet(m_configuring, m_configuring + 1);
    // Refused before the line is touched: the device would see a change that is not made.
    if (std::optional<SettingRefusal> quirk = driverRefusal(*m_port, settings))
        return quirk;
    std::optional<SettingRefusal> refusal;
    if (!configure(settings))
        refusal = SettingRefusal{SettingRefusal::Kind::System, m_port->errorString(), {}};
    else
        refusal = notTaken(*m_port, settings);
    if (!refusal) {
        m_settings = settings;
        return std::nullopt;
    }
    // Each one, also after a failure: the ones before it took.
    m_port->setBaudRate(m_settings.baudRate);
    m_port->setDataBits(m_settings.dataBits);
    m_port->setParity(m_settings.parity);
    m_port->setStopBits(m_settings.stopBits);
    m_port->clearError();
    if (std::optional<SettingRefusal> stuck = notTaken(*m_port, m_settings)) {
        refusal->stuckAt = stuck->kind == SettingRefusal::Kind::NotKept
            ? stuck->detail
            : QCoreApplication::translate("SerialLink", "una configuración que no se pudo leer");
    }
    return refusal;
}

bool SerialLink::configure(const LinkSettings &settings)
{
    return m_port->setBaudRate(settings.baudRate) && m_port->setDataBits(settings.dataBits)
        && m_port->setParity(settings.parity) && m_port->setStopBits(settings.stopBits);
}

std::optional<SettingRefusal> SerialLink::driverRefusal(QSerialPort &port,
                                                        const LinkSettings &asked)
{
    if (std::optional<QString> quirk = LineReadBack::driverRefuses(port, asked))
        return SettingRefusal{SettingRefusal::Kind::Driver, *quirk, {}};
    return std::nullopt;
}

std::optional<SettingRefusal> SerialLink::notTaken(QSerialPort &port, const LinkSettings &asked)
{
    const LineReadBack::Reading line = LineReadBack::read(port);
    if (!line.settings)
        return SettingRefusal{SettingRefusal::Kind::System, line.failure, {}};
    if (std::optional<QString> kept = LineReadBack::kept(asked, *line.settings))
        return SettingRefusal{SettingRefusal::Kind::NotKept, *kept, {}};
    return std::nullopt;
}

std::optional<QString> SerialLink::switchPort(const PortId &port)
{
    // The device already open, under another of its names ("Com 1" and /dev/ttyS0): opening it
    // a second time would only meet our own lock.
    if (portOpen() && PortNames::sameDevice(port.device, m_id.device)) {
        m_id = port;
        return std::nullopt;
    }
    auto *fresh = new QSerialPort(this);
    if (std::optional<QString> why = openPort(fresh, port)) {
        delete fresh;
        return why;
    }
    if (m_port)
        takeArrived(m_port);
    closePort();
    m_port = fresh;
    m_id = port;
    m_failed = false;
    m_failure.clear();
    return std::nullopt;
}
