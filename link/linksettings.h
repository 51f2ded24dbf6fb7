#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

// How the line runs. The defaults are the settings the program starts with: 9600 bit/s, 8 data
// bits, no parity, 1 stop bit, no handshaking.
struct LinkSettings
{
    qint32 baudRate = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;

    // The bits one character takes on the line: start, data, parity and stop bits, one and a
    // half stop bits counted as two, so that a time reckoned from it is never too short.
    int bitsPerCharacter() const
    {
        return 1 + int(dataBits) + (parity == QSerialPort::NoParity ? 0 : 1)
            + (stopBits == QSerialPort::OneStop ? 1 : 2);
    }

    bool operator==(const LinkSettings &) const = default;
};

// Which port the line uses: the name the user knows ("Com 1", or a device as typed) and the
// device behind it, in the one form the port opens it by (see PortNames::deviceOf), so that two
// names of one device compare equal.
struct PortId
{
    QString name;
    QString device;
    // n for the numbered port "Com n", 0 for a device named directly.
    int number = 0;

    // A numbered port whose RECEPCION_COMn variable is set but empty names no device.
    bool hasDevice() const { return !device.isEmpty(); }

    bool operator==(const PortId &) const = default;
};

// The parsers below accept what a user would type into the port options, with or without the
// unit: "1200", "7 Datos" or "7", "2 Bit" or "2", "Paridad Par".
namespace LinkSettingsText {

std::optional<qint32> baudRate(const QString &text);
std::optional<QSerialPort::DataBits> dataBits(const QString &text);
std::optional<QSerialPort::Parity> parity(const QString &text);
std::optional<QSerialPort::StopBits> stopBits(const QString &text);

} // namespace LinkSettingsText
