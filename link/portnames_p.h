#pragma once

#include "link/portid.h"

#include <QByteArray>
#include <QString>

#include <optional>

// How each system names its serial devices, one file for each (portnames_unix.cpp,
// portnames_win.cpp): what the rules common to both in portnames.cpp leave to the system.
namespace PortNamesPlatform {

// The device that a set RECEPCION_COMn variable names, in the one form of deviceOf(); empty
// when the variable is empty.
QString variableDevice(const QByteArray &variable);

// The device of port n when no variable names another.
QString defaultDevice(int n);

// A port's name as typed or given on the command line, as its user knows it.
QString typedName(const QString &text);

// The device that a name other than "Com n" and a network line's names, if it names one.
std::optional<PortId> deviceNamed(const QString &name);

} // namespace PortNamesPlatform
