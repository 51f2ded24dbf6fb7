#pragma once

#include <QStringList>

// The system's half of the device lister, one file for each system (devicelister_unix.cpp,
// devicelister_win.cpp).
namespace DeviceListerPlatform {

// The serial ports present, by the names this system's users know them by. It runs on the
// listing thread.
QStringList systemPorts();

} // namespace DeviceListerPlatform
