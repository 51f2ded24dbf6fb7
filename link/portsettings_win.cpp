#include "link/portsettings.h"

namespace PortSettings {

// The flags the catalog owns are termios flags, which a Windows line does not have.
std::optional<QString> own(QSerialPort &port, const LineSettings &settings)
{
    Q_UNUSED(port);
    Q_UNUSED(settings);
    return std::nullopt;
}

} // namespace PortSettings
