#pragma once

#include <QSerialPort>

#include <chrono>

// How the line runs. The defaults are the settings the program starts with: 9600 bit/s, 8 data
// bits, no parity, 1 stop bit, no handshaking.
//
// The values are Qt SerialPort's own enums, which the port takes as they are; only their values
// are used here, so this room needs the module's header and none of its code.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;

    // How long this many characters take on the line, rounded up: start, data, parity and stop
    // bits each, one and a half stop bits counted as two, so that a time reckoned from it is
    // never too short.
    std::chrono::microseconds timeFor(qint64 characters) const
    {
        const qint64 bits = 1 + int(dataBits) + (parity == QSerialPort::NoParity ? 0 : 1)
            + (stopBits == QSerialPort::OneStop ? 1 : 2);
        const qint64 baud = baudRate > 0 ? baudRate : 1;
        return std::chrono::microseconds((characters * bits * 1'000'000 + baud - 1) / baud);
    }

    bool operator==(const LineSettings &) const = default;
};
