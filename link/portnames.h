#pragma once

#include "link/portid.h"

#include <QString>

#include <optional>

namespace PortNames {

// Port n is /dev/ttyS(n-1) on Linux and COMn on Windows, unless the environment variable
// RECEPCION_COMn names another device (a USB adapter, or the simulator's pseudo-terminal) or a
// line across the network (see fromText()). A variable that is set but empty names no device: PortId::hasDevice() is false, and opening
// such a port is refused with a message that names the variable.
PortId portNumber(int n);

// The variable that names the device of port n.
QString variableName(int n);

// "Com 3", "com3", " COM 3 " name port 3; a device's system name ("/dev/ttyUSB0", "ttyUSB0",
// "COM5") names that device, and "rfc2217://HOST:PORT" or "socket://HOST:PORT" a line across
// the network (LineName), whose device is that name in its one form. Anything else, a
// malformed network name too, names no port.
std::optional<PortId> fromText(const QString &text);

// The one name by which the port opens the device that text names: on Linux an absolute path
// with its links followed (/dev/serial/by-id/... is the /dev/ttyUSB0 it points to, and a bare
// "ttyUSB0" or "pts/1" is under /dev, as Qt opens it). Every device name is turned into this
// form where it comes in, so that comparing two devices is comparing these names.
QString deviceOf(const QString &text);

// Whether two names given by deviceOf() are the same device.
bool sameDevice(const QString &a, const QString &b);

} // namespace PortNames
