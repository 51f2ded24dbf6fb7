#pragma once

#include <QString>

#include <optional>

namespace DeviceCheck {

// What the file at path is, in words for the user ("un archivo normal", "una carpeta"), when it
// exists but cannot be a serial port; nothing when it may be one, is not there, or this system
// cannot tell. Telling a terminal from another character device (/dev/null) takes opening it,
// which only happens when probeDevices allows it.
std::optional<QString> notASerialPort(const QString &path, bool probeDevices);

} // namespace DeviceCheck
