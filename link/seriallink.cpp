#include "link/seriallink.h"

#include "link/deviceprobe.h"
#include "link/lineloss.h"
#include "link/linereadback.h"
#include "link/linkmessages.h"
#include "link/portnames.h"
#include "link/portopening.h"
#include "link/portlock.h"
#include "link/portsettings.h"
#include "link/windowsportname.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopedValueRollback>
#include <QThread>

#include <chrono>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace {

using namespace std::chrono_literals;

#ifdef Q_OS_UNIX
// What the first half of an opening did that the user is to be told (a stale lock it removed),
// carried with the port to the half that can tell it.
constexpr char kOpeningNotices[] = "recepcion-opening-notices";
#endif

// Beyond the bytes' own time on the line, for the driver and the adapter to pass them on.
constexpr std::chrono::milliseconds kDrainMargin = 250ms;

// Bytes that the driver holds and the line has not sent yet, the transmitter included where the
// driver can tell. A device that cannot say (a pseudo-terminal, some USB adapters) counts as
// having sent everything.
qint64 queuedInDriver(QSerialPort *port)
{
#ifdef Q_OS_WIN
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port->handle(), &errors, &status))
        return 0;
    return qint64(status.cbOutQue);
#else
    int queued = 0;
    if (::ioctl(port->handle(), TIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
#ifdef TIOCSERGETLSR
    // A UART's own FIFO and shift register are past the driver's queue; its line status says
    // when they are empty too.
    unsigned int lineStatus = 0;
    if (queued == 0 && ::ioctl(port->handle(), TIOCSERGETLSR, &lineStatus) == 0
        && !(lineStatus & TIOCSER_TEMT)) {
        queued = 1;
    }
#endif
    return queued;
#endif
}

// Raises DTR. A line without modem control (a pseudo-terminal, a virtual COM port, some USB
// adapters) answers that it has no such control: that is no fault, it still carries data, and
// the result is then true. Any other refusal gives the system's words.
std::optional<QString> raiseDtr(QSerialPort *port)
{
#ifdef Q_OS_WIN
    // Qt reports "not supported" as an unknown error here; the system's own code tells it.
    if (::EscapeCommFunction(port->handle(), SETDTR))
        return std::nullopt;
    const DWORD code = ::GetLastError();
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION
        || code == ERROR_INVALID_PARAMETER) {
        return std::nullopt;
    }
    return qt_error_string(int(code));
#else
    if (port->setDataTerminalReady(true)
        || port->error() == QSerialPort::UnsupportedOperationError) {
        return std::nullopt;
    }
    return port->errorString();
#endif
}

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
#ifndef Q_OS_WIN
    int rts = TIOCM_RTS;
    ::ioctl(port->handle(), TIOCMBIS, &rts);
#endif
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

SerialLink::Opened SerialLink::openDevice(const PortId &id, const LineSettings &settings)
{
    if (!id.hasDevice())
        return LinkMessages::noDevice(id);
#ifdef Q_OS_UNIX
    // Qt makes the lock file before it looks at the device, so a missing device with a long
    // name would be reported as a lock that could not be made.
    if (!QFileInfo::exists(id.device))
        return LinkMessages::openFailed(id, QSerialPort::DeviceNotFoundError,
                                        qt_error_string(ENOENT));
    // Qt would take this lock for a stale one and overwrite it.
    const PortLock::Reading locks = PortLock::takeOverLocks(id.device);
    if (locks.holder)
        return LinkMessages::portHeld(id, *locks.holder);
    if (locks.stuck)
        return LinkMessages::staleLockStuck(id, *locks.stuck);
    QStringList notices;
    for (const PortLock::StaleLock &removed : locks.removed)
        notices.append(LinkMessages::staleLockRemoved(id, removed));
    // Kept open until Qt's open is made.
    const DeviceProbe probe(id.device);
    if (probe.holder())
        return LinkMessages::portHeld(id, *probe.holder());
#endif
    // No fault of Qt's reaches handleError() yet: none is connected before the port is open.
    auto port = std::make_unique<QSerialPort>();
#ifdef Q_OS_WIN
    // Qt puts the device prefix that ports past COM9 need only before "COM" in capitals.
    port->setPortName(WindowsPortName::opened(id.device));
#else
    port->setPortName(id.device);
#endif
    // Before open() this only tells the port the settings to open with.
    PortSettings::put(*port, settings);
    if (!port->open(QIODevice::ReadWrite)) {
#ifdef Q_OS_UNIX
        // Qt says "permission" for every lock it could not make; the lock's own state tells.
        if (port->error() == QSerialPort::PermissionError) {
            if (const std::optional<PortLock::Holder> holder = PortLock::lockHolder(id.device))
                return LinkMessages::portHeld(id, *holder);
            if (const std::optional<PortLock::LockProblem> problem =
                    PortLock::lockProblem(id.device)) {
                return LinkMessages::lockNotMade(id, *problem);
            }
        }
#endif
        return LinkMessages::openFailed(id, port->error(), port->errorString());
    }
#ifdef Q_OS_UNIX
    port->setProperty(kOpeningNotices, notices);
#endif
    return port;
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
#ifdef Q_OS_UNIX
    // Other serial programs hold the device with flock(), which the exclusive mode that Qt
    // sets does not see, and which does not stop root.
    if (const std::optional<PortLock::Holder> holder =
            PortLock::flockDevice(int(port->handle()), id.device)) {
        port->close();
        return LinkMessages::portHeld(id, *holder);
    }
    // Qt puts the lock in /tmp when the lock folder cannot be written, and says nothing.
    if (const QString lock = PortLock::lockFilePath(id.device);
        !lock.isEmpty() && !PortLock::inSharedFolder(lock)) {
        const QString message = LinkMessages::lockElsewhere(id, lock);
        QMetaObject::invokeMethod(
            this, [this, message] { emit notice(message); }, Qt::QueuedConnection);
    }
    for (const QString &message : port->property(kOpeningNotices).toStringList()) {
        QMetaObject::invokeMethod(
            this, [this, message] { emit notice(message); }, Qt::QueuedConnection);
    }
#endif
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
#ifdef Q_OS_UNIX
    const bool transfer = error == QSerialPort::ReadError || error == QSerialPort::WriteError
        || error == QSerialPort::ResourceError;
    if (transfer && settledHere(source, error, cause))
        return;
#endif
    if (error == QSerialPort::WriteError)
        fail(LinkMessages::writeFailed(m_id, cause));
    else
        fail(LinkMessages::lineLost(m_id, LineLoss::of(*source, m_id.device), cause));
}

#ifdef Q_OS_UNIX
bool SerialLink::settledHere(QSerialPort *source, QSerialPort::SerialPortError error,
                             const QString &cause)
{
    // A write that would block is the device holding the flow back: Qt keeps the bytes and
    // sends them when the line takes them again. A read that would block found nothing. Qt
    // stops reading after either, so reading is started again.
    const auto goOn = [source] {
        source->clearError();
        source->setReadBufferSize(source->readBufferSize());
        return true;
    };
    // A hung-up line reports whatever errno held last, a stale EAGAIN among them: the line's own
    // state comes first.
    if (LineLoss::of(*source, m_id.device) != LineLoss::Kind::Failed)
        return false;
    if (cause == qt_error_string(EAGAIN))
        return goOn();
    if (error == QSerialPort::WriteError)
        return false;
    // Qt reports a read that brought no bytes with whatever errno held before (another reader
    // took them: root is not kept out by the exclusive mode), and a failed read or write alike
    // as a resource error. A read of our own tells which it was.
    if (const std::optional<QString> readError = readDirectly(source)) {
        fail(LinkMessages::lineLost(m_id, LineLoss::Kind::Failed, *readError));
        return true;
    }
    if (error == QSerialPort::ResourceError && source->bytesToWrite() > 0) {
        fail(LinkMessages::writeFailed(m_id, cause));
        return true;
    }
    return goOn();
}

std::optional<QString> SerialLink::readDirectly(QSerialPort *source)
{
    // What Qt already took comes first.
    takeArrived(source);
    char buffer[4096];
    const ssize_t n = ::read(int(source->handle()), buffer, sizeof buffer);
    if (n < 0 && errno != EAGAIN && errno != EINTR)
        return qt_error_string(errno);
    if (n > 0)
        keep(QByteArray(buffer, n));
    return std::nullopt;
}
#endif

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
