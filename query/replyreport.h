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

// One exchange as the script is told of it.
struct Exchange
{
    int number = 0;
    // Empty when the device did not answer.
    QByteArray reply;
    double firstByteMs = 0;
    // A cut reply, and how many of its bytes are not in it.
    bool cut = false;
    qint64 lost = 0;
    // Bytes that followed the reply, or the wait for it, and belong to no request.
    QByteArray after;
};

// One JSON object on one line, without its newline: the same fields, the reply's text as it is
// and its bytes as one hex string, whether it was cut and how many of its bytes were lost. An
// exchange without a reply has only its number and "respuesta": false. Bytes that followed
// either come as "sobrante", a hex string.
QByteArray json(const Exchange &exchange);

} // namespace ReplyReport
