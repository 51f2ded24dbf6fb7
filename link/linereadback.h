#pragma once

#include "link/linksettings.h"

#include <QSerialPort>
#include <QString>

#include <optional>

// What a port truly runs after a change. Drivers may keep an old value and still report success
// (a 16550 asked for more than its clock allows keeps its speed), so the line is read back from
// the system and compared with what was asked.
namespace LineReadBack {

// The line as the system reads it back. A system may report a value that no setting has (a DCB's
// parity 9): that value is not known, held as nothing and never as a value outside its setting's
// enum, and it never reads as the value asked.
struct Line
{
    qint32 baudRate = 0;
    std::optional<QSerialPort::DataBits> dataBits;
    std::optional<QSerialPort::Parity> parity;
    std::optional<QSerialPort::StopBits> stopBits;

    bool operator==(const Line &) const = default;
};

// The line as the system holds it now, or the system's reason when it cannot say.
struct Reading
{
    std::optional<Line> settings;
    QString failure;
};
Reading read(QSerialPort &port);

// How a Linux line reads in its termios control flags and output speed in bit/s.
Line fromTermios(quint32 cflag, quint32 speed);

// How a Windows line reads in its DCB: BaudRate, ByteSize, Parity and StopBits as Windows numbers
// them.
Line fromCommState(quint32 baudRate, quint8 byteSize, quint8 parity, quint8 stopBits);

// What the line kept where it differs from what was asked, in words for a sentence
// ("9600 bit/s y 1 bit de parada"); nothing when it took every value.
std::optional<QString> kept(const LinkSettings &asked, const Line &taken);

// A setting this port's driver reports as taken but does not run, or that the system could not
// read back; the reason, in words for a sentence, or nothing.
std::optional<QString> driverRefuses(QSerialPort &port, const LinkSettings &asked);

// Whether the named driver reports these settings as taken while its chip runs others.
std::optional<QString> quirkOf(const QString &driver, const LinkSettings &asked);

} // namespace LineReadBack
