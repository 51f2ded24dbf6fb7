#include "link/linereadback.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LineReadBack", text);
}

constexpr qint32 kSlowestFtdiSpeed = 184;

} // namespace

namespace LineReadBack {

std::optional<QString> quirkOf(const QString &driver, const LineSettings &asked)
{
    if (driver != QLatin1String("ftdi_sio"))
        return std::nullopt;
    // ftdi_sio takes 5 data bits without a word, and termios then reads back 5, but FTDI chips
    // run 7 or 8 bits only: the driver passes 5 on as a special value that some devices use as
    // a signal, and the chip goes on with 8.
    if (asked.dataBits == QSerialPort::Data5) {
        return tr("su controlador (%1) lo da por hecho, pero el chip sigue con 8 bits de datos")
            .arg(driver);
    }
    // An FTDI chip divides 3 MHz by at most 16383.875 (a 14-bit divisor and eighths), so 184
    // bit/s is its slowest speed. ftdi_sio computes larger divisors all the same, their high bits
    // spill into the fraction's, and the chip runs another speed while termios reads back the
    // speed asked.
    if (asked.baudRate > 0 && asked.baudRate < kSlowestFtdiSpeed) {
        return tr("su controlador (%1) la da por hecha, pero el chip no baja de %2 bit/s y "
                  "funcionaría a otra velocidad")
            .arg(driver)
            .arg(kSlowestFtdiSpeed);
    }
    return std::nullopt;
}

} // namespace LineReadBack
