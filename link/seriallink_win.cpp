#include "link/seriallink.h"
#include "link/seriallink_p.h"

#include "link/linkmessages.h"
#include "link/portsettings.h"
#include "link/windowsportname.h"

#include <windows.h>

namespace SerialLinkPlatform {

qint64 queuedInDriver(QSerialPort *port)
{
    DWORD errors = 0;
    COMSTAT status{};
    if (!::ClearCommError(port->handle(), &errors, &status))
        return 0;
    return qint64(status.cbOutQue);
}

std::optional<QString> raiseDtr(QSerialPort *port)
{
    // Qt reports "not supported" as an unknown error here; the system's own code tells it.
    if (::EscapeCommFunction(port->handle(), SETDTR))
        return std::nullopt;
    const DWORD code = ::GetLastError();
    if (code == ERROR_NOT_SUPPORTED || code == ERROR_INVALID_FUNCTION
        || code == ERROR_INVALID_PARAMETER) {
        return std::nullopt;
    }
    return qt_error_string(int(code));
}

void raiseRts(QSerialPort *port)
{
    // The driver's handshake holds RTS under hardware flow control.
    Q_UNUSED(port);
}

std::optional<QString> heldOnceOpen(QSerialPort *port, const PortId &id, QStringList &notices)
{
    // Windows has no lock files and no flock(): a port that another program has open is
    // refused by Qt's open itself.
    Q_UNUSED(port);
    Q_UNUSED(id);
    Q_UNUSED(notices);
    return std::nullopt;
}

} // namespace SerialLinkPlatform

SerialLink::Opened SerialLink::openDevice(const PortId &id, const LineSettings &settings)
{
    if (!id.hasDevice())
        return LinkMessages::noDevice(id);
    // No fault of Qt's reaches handleError() yet: none is connected before the port is open.
    auto port = std::make_unique<QSerialPort>();
    // Qt puts the device prefix that ports past COM9 need only before "COM" in capitals.
    port->setPortName(WindowsPortName::opened(id.device));
    // Before open() this only tells the port the settings to open with.
    PortSettings::put(*port, settings);
    if (!port->open(QIODevice::ReadWrite))
        return LinkMessages::openFailed(id, port->error(), port->errorString());
    return port;
}

bool SerialLink::settledHere(QSerialPort *source, QSerialPort::SerialPortError error,
                             const QString &cause)
{
    // On Windows every read or write error that Qt reports ends the line.
    Q_UNUSED(source);
    Q_UNUSED(error);
    Q_UNUSED(cause);
    return false;
}
