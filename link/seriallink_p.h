#pragma once

#include "link/portid.h"

#include <QSerialPort>
#include <QString>
#include <QStringList>

#include <optional>

// What the serial line does its own way on each system, one file for each (seriallink_unix.cpp,
// seriallink_win.cpp), where SerialLink::openDevice() and SerialLink::settledHere() are made too.
namespace SerialLinkPlatform {

// Bytes that the driver holds and the line has not sent yet, the transmitter included where the
// driver can tell. A device that cannot say (a pseudo-terminal, some USB adapters) counts as
// having sent everything.
qint64 queuedInDriver(QSerialPort *port);

// Raises DTR. A line without modem control (a pseudo-terminal, a virtual COM port, some USB
// adapters) answers that it has no such control: that is no fault, it still carries data, and
// the result is then nothing. Any other refusal gives the system's words.
std::optional<QString> raiseDtr(QSerialPort *port);

// Raises RTS under hardware flow control, which Qt refuses to touch then.
void raiseRts(QSerialPort *port);

// What is checked on a port that Qt has just opened, before its settings: gives the user's
// message when another program holds the device, and adds to notices what the user is to be
// told about the opening.
std::optional<QString> heldOnceOpen(QSerialPort *port, const PortId &id, QStringList &notices);

} // namespace SerialLinkPlatform
