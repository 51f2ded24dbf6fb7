#pragma once

#include <QByteArray>
#include <QString>

// How the query mode writes one exchange: the window's fields as lines, or one JSON object.
namespace ReplyReport {

// The reply as text, one character a byte through Windows-1252; a control byte is written
// \xNN and a backslash \\, so that every byte can be read back from the line.
QString asciiText(const QByteArray &reply);

// The lines of one answered exchange (the reply is never empty): Decimal, Hexadecimal,
// Binario, Octal, Ascii, Bytes and Tiempo, each ending in a newline.
QString lines(const QByteArray &reply, double firstByteMs);

// One JSON object on one line, without its newline: the same fields, the reply's text as it is
// and its bytes as one hex string. An exchange without a reply has only its number and
// "respuesta": false.
QByteArray json(int exchange, const QByteArray &reply, double firstByteMs);
QByteArray jsonUnanswered(int exchange);

} // namespace ReplyReport
