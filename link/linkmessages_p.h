#pragma once

#include "link/portid.h"

#include <QString>

// What the messages about the line say differently on each system, one file for each
// (linkmessages_unix.cpp, linkmessages_win.cpp).
namespace LinkMessagesPlatform {

// Qt reports both "no permission" and "held by another program" as PermissionError; whether
// this refusal was the second.
bool heldByAnotherProgram(const PortId &port);

// What a device for a numbered port is called on this system, to show in an example.
QString exampleDevice();

} // namespace LinkMessagesPlatform
