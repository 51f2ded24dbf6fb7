#pragma once

#include "link/linksettings.h"

#include <QString>

#include <optional>

namespace PortNames {

// Port n is /dev/ttyS(n-1) on Linux and COMn on Windows, unless the environment variable
// RECEPCION_COMn names another device (a USB adapter, or the simulator's pseudo-terminal).
PortId portNumber(int n);

// "Com 3", "com3", " COM 3 " name port 3; a device's system name ("/dev/ttyUSB0", "COM5") names
// that device. Anything else names no port.
std::optional<PortId> fromText(const QString &text);

// Whether two device names reach the same device (a link and its target, a name in another case
// on Windows).
bool sameDevice(const QString &a, const QString &b);

} // namespace PortNames
