/*
 * Turns byte values into digit text for display, one value or a whole array at a time.
 */
#include "toolkit/renderings.h"

namespace Renderings {

QString decimal(quint8 value)
{
    return QString::number(uint(value), 10);
}

QString hexadecimal(quint8 value)
{
    // Not padded, unlike hexBytes(): 10 gives "A", not "0A".
    return QString::number(uint(value), 16).toUpper();
}

QString octal(quint8 value)
{
    return QString::number(uint(value), 8);
}

QString binary(quint8 value)
{
    // number() drops leading zeros, so 5 gives "101", padded here to "00000101".
    return QString::number(uint(value), 2).rightJustified(8, QLatin1Char('0'));
}

QString hexBytes(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

} // namespace Renderings
