#pragma once

#include <QByteArray>
#include <QString>

// A byte value written out in the bases the receive fields show: digits only, upper-case hex,
// no prefixes; only the binary form keeps its leading zeros, as eight digits.
namespace Renderings {

QString decimal(quint8 value);
QString hexadecimal(quint8 value);
QString octal(quint8 value);
QString binary(quint8 value);

// Every byte in upper-case hexadecimal, two digits each, one space apart: "41 42".
QString hexBytes(const QByteArray &bytes);

} // namespace Renderings
