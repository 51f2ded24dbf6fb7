#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The serial devices present on the machine, by their system names (/dev/ttyUSB0, COM3), found
// without opening any of them. Opening a port to ask what it is raises its DTR and RTS lines at
// a device that nobody chose, and on a machine whose console is a serial port it opens the
// console; Qt 6.4's own listing does that on Linux for every port of the serial8250 driver.
namespace SerialDevices {

QStringList present();

// The device whose system name or short name ("ttyUSB0", "COM3") is name, among those present.
std::optional<QString> locationOf(const QString &name);

// Linux: the serial devices that a sysfs class folder (/sys/class/tty) describes, with their
// files in devices (/dev). A terminal without a device behind it (a console, a
// pseudo-terminal) is left out, and so is a port of the serial core whose type is 0: a place
// for a UART where none was found.
QStringList fromSysfs(const QString &ttyClass, const QString &devices);

} // namespace SerialDevices
