#pragma once

#include <QString>

// How Windows names a serial port, and how a Windows user knows it. Pure text rules, the same on
// every platform, so that they are checked anywhere.
namespace WindowsPortName {

// The name as Device Manager shows it: "\\.\COM3", "com3", "COM3" and the list's entry
// "COM3 (USB Serial Port)" are all "COM3". A name that is no COM port ("\\.\CNCA0") loses only
// the device prefix.
QString shown(const QString &name);

// A detected port's entry in the Com list: its name with the driver's description beside it, as
// Device Manager shows both: "COM3 (USB Serial Port)".
QString withDescription(const QString &name, const QString &description);

// The name to open: COM ports past COM9, and devices of other names ("CNCA0"), exist only under
// the device prefix, so every device name is opened under it ("com12" as "\\.\COM12"); a path
// is left as it is.
QString opened(const QString &name);

// Whether two names reach the same port: "\\.\COM1" and "COM1" do, as do "com1" and "COM1".
bool samePort(const QString &a, const QString &b);

} // namespace WindowsPortName
