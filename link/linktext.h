#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>

// Text that travels on the serial line: each character stands for exactly one byte, through the
// Windows-1252 character set. Qt only guarantees UTF-8/16/32, Latin-1 and the system encoding, so
// the table is our own; it does not depend on ICU or on the locale of the machine.
namespace LinkText {

QChar charOf(quint8 byte);

// The byte that stands for c, or nothing when Windows-1252 has no single byte for it.
std::optional<quint8> byteOf(QChar c);

QString fromBytes(const QByteArray &bytes);

// The bytes for text, or nothing when any character (a half of a surrogate pair included) has no
// single-byte code: such text must never reach the line as '?' or as a wrong byte.
std::optional<QByteArray> toBytes(QStringView text);

} // namespace LinkText
