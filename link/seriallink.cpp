#include "link/seriallink.h"

#include "link/seriallink_p.h"

#include "link/lineloss.h"
#include "link/linereadback.h"
#include "link/linkmessages.h"
#include "link/portnames.h"
#include "link/portopening.h"
#include "link/portsettings.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QScopedValueRollback>
#include <QThread>

#include <chrono>

namespace {

using namespace std::chrono_literals;

// Beyond the bytes' own time on the line, for the driver and the adapter to pass them on.
constexpr std::chrono::milliseconds kDrainMargin = 250ms;

using SerialLinkPlatform::queuedInDriver;
using SerialLinkPlatform::raiseDtr;

// Puts RTS where the flow control wants it. Without RTS/CTS the link holds it low, as from the
// open on. Under RTS/CTS, RTS tells the device that the line takes bytes: one that obeys its CTS
// never answers while it is low, and the kernel's serial core (8250, PL011) raises it only when
// it lets the input go again after holding it back. Qt refuses to touch RTS under hardware flow
// control, so it is raised past Qt; on Windows the driver's handshake holds it. A line without
// modem control has no RTS to set, which is no fault.
void setRtsFor(QSerialPort *port, QSerialPort::FlowControl flow)
{
    if (flow != QSerialPort::HardwareControl) {
        port->setRequestToSend(false);
        return;
    }
    SerialLinkPlatform::raiseRts(port);
}

} // namespace

SerialLink::SerialLink(QObject *parent)
    : Line(parent)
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
        if (const qint64 unsent = closePort())
            emit notice(LinkMessages::unsentAtClose(m_id, unsent));
        return true;
    }
    if (portOpen())
        return true;
    return adopt(openDevice(m_id, m_settings));
}

void SerialLink::open()
{
    if (setPortOpen(true))
        emit opened();
    else
        emit openFailed(m_failure);
}

bool SerialLink::openFrom(PortOpening &opening)
{
    if (portOpen())
        return true;
    Opened opened = opening.take();
    if (opening.port() == m_id && opening.settings() == m_settings)
        return adopt(std::move(opened));
    // Begun for another port or other settings: it is closed first, as its lock and the
    // device's exclusive mode would refuse the port to this opening.
    opened = QString();
    return setPortOpen(true);
}

bool SerialLink::adopt(Opened opened)
{
    const Finished finished = finishOpening(std::move(opened), m_id);
    if (const QString *why = std::get_if<QString>(&finished)) {
        m_failure = *why;
        return false;
    }
    m_port = std::get<QSerialPort *>(finished);
    m_failed = false;
    m_failure.clear();
    return true;
}

SerialLink::Finished SerialLink::finishOpening(Opened opened, const PortId &id)
{
    if (QString *why = std::get_if<QString>(&opened))
        return std::move(*why);
    std::unique_ptr<QSerialPort> owned = std::move(std::get<std::unique_ptr<QSerialPort>>(opened));
    QSerialPort *port = owned.get();
    port->setParent(this);
    QScopedValueRollback quiet(m_configuring, m_configuring + 1);
    connect(port, &QSerialPort::readyRead, this, [this, port] { takeArrived(port); });
    connect(port, &QSerialPort::errorOccurred, this,
            [this, port](QSerialPort::SerialPortError error) { handleError(port, error); });
    // What Qt's open does not see (another program's flock(), its own lock put where other
    // programs do not look) is found on the open port.
    QStringList notices;
    if (const std::optional<QString> held = SerialLinkPlatform::heldOnceOpen(port, id, notices)) {
        port->close();
        return *held;
    }
    for (const QString &message : notices) {
        QMetaObject::invokeMethod(
            this, [this, message] { emit notice(message); }, Qt::QueuedConnection);
    }
    // Another port takes the line's settings as it opens; its driver may keep others. Qt's open
    // left some of the catalog's flags as it found them, which are made the settings' own first.
    std::optional<SettingRefusal> refusal = PortSettings::driverRefusal(*port, m_settings);
    if (!refusal) {
        if (const std::optional<QString> refused = PortSettings::own(*port, m_settings))
            refusal = SettingRefusal{SettingRefusal::Kind::System, *refused, {}};
    }
    if (!refusal)
        refusal = PortSettings::notTaken(*port, m_settings);
    if (refusal) {
        port->close();
        return LinkMessages::openedWithOtherSettings(id, *refusal);
    }
    // A refusal other than "no modem control" is the adapter's or its driver's, and a device
    // that waits for DTR would look silent: the user is told.
    if (const std::optional<QString> refused = raiseDtr(port)) {
        const QString message = LinkMessages::dtrRefused(id, *refused);
        QMetaObject::invokeMethod(
            this, [this, message] { emit notice(message); }, Qt::QueuedConnection);
    }
    setRtsFor(port, m_settings.flowControl);
    port->clearError();
    return owned.release();
}

qint64 SerialLink::closePort(Drain drain)
{
    if (!m_port)
        return 0;
    QSerialPort *port = std::exchange(m_port, nullptr);
    port->disconnect(this);
    qint64 unsent = 0;
    if (port->isOpen()) {
        // Qt drops what it still buffers when it closes, and Windows cancels a write in
        // progress; on Linux the settings Qt restores would apply to bytes still going out.
        unsent = drain == Drain::Wait ? waitUntilSent(port) : 0;
        port->close();
    }
    port->deleteLater();
    return unsent;
}

qint64 SerialLink::waitUntilSent(QSerialPort *port) const
{
    const auto queued = [port] { return port->bytesToWrite() + queuedInDriver(port); };
    qint64 left = queued();
    if (left == 0)
        return 0;
    // Bounded by the time the bytes take at the line's speed, so that a line that stopped
    // (flow control, a stuck adapter) cannot hold up the end of the program. This runs no event
    // loop, so nothing else can happen meanwhile.
    const QDeadlineTimer deadline(m_settings.timeFor(left) + kDrainMargin);
    while (port->bytesToWrite() > 0 && !deadline.hasExpired()) {
        if (!port->waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
            break;
    }
    while ((left = queued()) > 0 && !deadline.hasExpired())
        QThread::msleep(1);
    return left;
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
    // The bytes leave as a copy of their own size and the buffer keeps its room: the query takes
    // what arrived at every arrival, which must cost no new buffer of the full capacity each time.
    QByteArray taken(m_received.constData(), m_received.size());
    m_received.resize(0);
    return taken;
}

qint64 SerialLink::takeLostCount()
{
    return std::exchange(m_lost, 0);
}

void SerialLink::takeArrived(QSerialPort *source)
{
    keep(source->readAll());
}

void SerialLink::keep(const QByteArray &chunk)
{
    if (chunk.isEmpty())
        return;
    m_lastReadAt = std::chrono::steady_clock::now();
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
    const bool transfer = error == QSerialPort::ReadError || error == QSerialPort::WriteError
        || error == QSerialPort::ResourceError;
    if (transfer && settledHere(source, error, cause))
        return;
    if (error == QSerialPort::WriteError)
        fail(LinkMessages::writeFailed(m_id, cause));
    else
        fail(LinkMessages::lineLost(m_id, LineLoss::of(*source, m_id.device), cause));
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
    closePort(Drain::Discard);
    // Reported from the event loop, so that whoever is sending or reading finishes first.
    QMetaObject::invokeMethod(
        this, [this, message] { emit lineFailed(message); }, Qt::QueuedConnection);
}

std::optional<SettingRefusal> SerialLink::applySettings(const LineSettings &settings)
{
    if (!portOpen()) {
        m_settings = settings;
        return std::nullopt;
    }
    QScopedValueRollback quiet(m_configuring, m_configuring + 1);
    // Refused before the line is touched: the device would see a change that is not made.
    if (std::optional<SettingRefusal> quirk = PortSettings::driverRefusal(*m_port, settings))
        return quirk;
    std::optional<SettingRefusal> refusal;
    if (const std::optional<QString> refused = PortSettings::put(*m_port, settings))
        refusal = SettingRefusal{SettingRefusal::Kind::System, *refused, {}};
    else
        refusal = PortSettings::notTaken(*m_port, settings);
    if (!refusal) {
        if (settings.flowControl != m_settings.flowControl) {
            setRtsFor(m_port, settings.flowControl);
            m_port->clearError();
        }
        m_settings = settings;
        return std::nullopt;
    }
    PortSettings::put(*m_port, m_settings);
    m_port->clearError();
    if (std::optional<SettingRefusal> stuck = PortSettings::notTaken(*m_port, m_settings)) {
        refusal->stuckAt = stuck->kind == SettingRefusal::Kind::NotKept
            ? stuck->detail
            : QCoreApplication::translate("SerialLink", "una configuración que no se pudo leer");
    }
    return refusal;
}

std::optional<QString> SerialLink::switchPort(const PortId &port)
{
    // The device already open, under another of its names ("Com 1" and /dev/ttyS0): opening it
    // a second time would only meet our own lock.
    if (portOpen() && PortNames::sameDevice(port.device, m_id.device)) {
        m_id = port;
        return std::nullopt;
    }
    const Finished finished = finishOpening(openDevice(port, m_settings), port);
    if (const QString *why = std::get_if<QString>(&finished))
        return *why;
    QSerialPort *fresh = std::get<QSerialPort *>(finished);
    if (m_port)
        takeArrived(m_port);
    const PortId old = m_id;
    const qint64 unsent = closePort();
    m_port = fresh;
    m_id = port;
    m_failed = false;
    m_failure.clear();
    if (unsent > 0)
        emit notice(LinkMessages::unsentAtClose(old, unsent));
    emit portSwitched();
    return std::nullopt;
}
