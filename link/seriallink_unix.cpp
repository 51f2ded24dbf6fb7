#include "link/seriallink.h"
#include "link/seriallink_p.h"

#include "link/deviceprobe.h"
#include "link/lineloss.h"
#include "link/linkmessages.h"
#include "link/portlock.h"
#include "link/portsettings.h"

#include <QFileInfo>

#include <cerrno>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// What the first half of an opening did that the user is to be told (a stale lock it removed),
// carried with the port to the half that can tell it.
constexpr char kOpeningNotices[] = "recepcion-opening-notices";

// Whether a UART's own FIFO and shift register, past the driver's queue, still hold bytes: its
// line status says when they are empty too. Linux tells it through TIOCSERGETLSR; a system
// without that request cannot say, and the driver's queue is all there is.
#ifdef TIOCSERGETLSR
bool transmitterBusy(int fd)
{
    unsigned int lineStatus = 0;
    return ::ioctl(fd, TIOCSERGETLSR, &lineStatus) == 0 && !(lineStatus & TIOCSER_TEMT);
}
#else
bool transmitterBusy(int)
{
    return false;
}
#endif

} // namespace

namespace SerialLinkPlatform {

qint64 queuedInDriver(QSerialPort *port)
{
    int queued = 0;
    if (::ioctl(port->handle(), TIOCOUTQ, &queued) != 0 || queued < 0)
        queued = 0;
    if (queued == 0 && transmitterBusy(port->handle()))
        queued = 1;
    return queued;
}

std::optional<QString> raiseDtr(QSerialPort *port)
{
    if (port->setDataTerminalReady(true)
        || port->error() == QSerialPort::UnsupportedOperationError) {
        return std::nullopt;
    }
    return port->errorString();
}

void raiseRts(QSerialPort *port)
{
    int rts = TIOCM_RTS;
    ::ioctl(port->handle(), TIOCMBIS, &rts);
}

std::optional<QString> heldOnceOpen(QSerialPort *port, const PortId &id, QStringList &notices)
{
    // Other serial programs hold the device with flock(), which the exclusive mode that Qt
    // sets does not see, and which does not stop root.
    if (const std::optional<PortLock::Holder> holder =
            PortLock::flockDevice(int(port->handle()), id.device)) {
        return LinkMessages::portHeld(id, *holder);
    }
    // Qt puts the lock in /tmp when the lock folder cannot be written, and says nothing.
    if (const QString lock = PortLock::lockFilePath(id.device);
        !lock.isEmpty() && !PortLock::inSharedFolder(lock)) {
        notices.append(LinkMessages::lockElsewhere(id, lock));
    }
    notices.append(port->property(kOpeningNotices).toStringList());
    return std::nullopt;
}

} // namespace SerialLinkPlatform

SerialLink::Opened SerialLink::openDevice(const PortId &id, const LineSettings &settings)
{
    if (!id.hasDevice())
        return LinkMessages::noDevice(id);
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
    // No fault of Qt's reaches handleError() yet: none is connected before the port is open.
    auto port = std::make_unique<QSerialPort>();
    port->setPortName(id.device);
    // Before open() this only tells the port the settings to open with.
    PortSettings::put(*port, settings);
    if (!port->open(QIODevice::ReadWrite)) {
        // Qt says "permission" for every lock it could not make; the lock's own state tells.
        if (port->error() == QSerialPort::PermissionError) {
            if (const std::optional<PortLock::Holder> holder = PortLock::lockHolder(id.device))
                return LinkMessages::portHeld(id, *holder);
            if (const std::optional<PortLock::LockProblem> problem =
                    PortLock::lockProblem(id.device)) {
                return LinkMessages::lockNotMade(id, *problem);
            }
        }
        return LinkMessages::openFailed(id, port->error(), port->errorString());
    }
    port->setProperty(kOpeningNotices, notices);
    return port;
}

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
