#pragma once

#include <QString>

// How Windows names a serial port, and how a Windows user knows it. Pure text rules, the same on
// every platform, so that they are checked anywhere.
namespace WindowsPortName {

// The name as Device Manager shows it: "\\.\COM3", "com3" and "COM3" are all "COM3". A name
// that is no COM port ("\\.\CNCA0") loses only the device prefix.
QString shown(const QString &name);

// The name to open: COM ports past COM9 exist only under the device prefix, so every COM port
// is opened as "\\.\COMn" ("com12" as "\\.\COM12"); another name is left as it is.
QString opened(const QString &name);

// Whether two names reach the same port: "\\.\COM1" and "COM1" do, as do "com1" and "COM1".
bool samePort(const QString &a, const QString &b);

} // namespace WindowsPortName
