#include "link/devicecheck.h"

namespace DeviceCheck {

std::optional<QString> notASerialPort(const QString &path, bool probeDevices)
{
    // Windows names its serial ports (COM3) outside the file system; the port's own error says
    // enough there.
    Q_UNUSED(path);
    Q_UNUSED(probeDevices);
    return std::nullopt;
}

} // namespace DeviceCheck
