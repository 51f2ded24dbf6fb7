#include "link/linktext.h"

#include <array>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) keep their C1 control code points, so every byte has a character
// and every byte survives the trip to text and back.
constexpr std::array<char16_t, 32> kHighControls = {
    u'\u20AC', u'\u0081', u'\u201A', u'\u0192', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u02C6', u'\u2030', u'\u0160', u'\u2039', u'\u0152', u'\u008D', u'\u017D', u'\u008F',
    u'\u0090', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\u02DC', u'\u2122', u'\u0161', u'\u203A', u'\u0153', u'\u009D', u'\u017E', u'\u0178',
};

constexpr quint8 kHighFirst = 0x80;
constexpr quint8 kHighLast = 0x9F;

} // namespace

namespace LinkText {

QChar charOf(quint8 byte)
{
    if (byte >= kHighFirst && byte <= kHighLast)
        return QChar(kHighControls[byte - kHighFirst]);
    return QChar(char16_t(byte));
}

std::optional<quint8> byteOf(QChar c)
{
    const char16_t unit = c.unicode();
    if (unit < kHighFirst || (unit > kHighLast && unit <= 0xFF))
        return quint8(unit);
    for (std::size_t i = 0; i < kHighControls.size(); ++i) {
        if (kHighControls[i] == unit)
            return quint8(kHighFirst + i);
    }
    return std::nullopt;
}

QString fromBytes(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char b : bytes)
        text.append(charOf(quint8(b)));
    return text;
}

std::optional<QByteArray> toBytes(QStringView text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const std::optional<quint8> byte = byteOf(c);
        if (!byte)
            return std::nullopt;
        bytes.append(char(*byte));
    }
    return bytes;
}

} // namespace LinkText
