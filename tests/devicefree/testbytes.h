#pragma once

#include <QByteArray>
#include <QSerialPort>
#include <QString>

// What the device must see for each press of "Recibir".
inline const QByteArray kRequest("\xFE\x18", 2);

// Every byte value once, 0x00 to 0xFF in order.
inline QByteArray allBytes()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

// Whether a program other than ours could take the device right now: Qt's lock and the
// device's exclusive mode both refuse it while the program holds the port.
inline bool freeForOthers(const QString &device)
{
    QSerialPort other;
    other.setPortName(device);
    return other.open(QIODevice::ReadWrite);
}
