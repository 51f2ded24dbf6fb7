#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

class Line;

// The request that asks the device for its reply: FE 18, which the window always sends, or
// another one that a script names (1 to kLongest bytes).
namespace Request {

inline constexpr quint8 kFirst = 0xFE;
inline constexpr quint8 kSecond = 0x18;
inline constexpr qsizetype kLongest = 64;

QByteArray standard();

// A request written in hexadecimal, in groups of whole bytes with or without blanks between
// them ("FE 18", "FE18", "01 0a ff"); none when the text is no such request or its length is
// not 1 to kLongest bytes.
std::optional<QByteArray> fromHex(const QString &text);

// Writes the request on the line, one byte a write: the device expects the bytes of FE 18 as
// separate writes, and a request of a script's own goes out the same way. False when a write
// failed; the link reports the fault itself.
bool write(Line &link, const QByteArray &request);

} // namespace Request
