/*
 * Writes one exchange as text, either as labelled Spanish lines or as a compact JSON object. In
 * both, the decimal, hexadecimal, binary and octal fields describe the reply's first byte, while
 * the text and byte fields cover the whole reply. The functions keep no state between calls.
 */
#include "query/replyreport.h"

#include "link/linktext.h"
#include "toolkit/renderings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Milliseconds to the microsecond: finer than that, the clock is noise.
QString milliseconds(double ms)
{
    return QString::number(ms, 'f', 3);
}

} // namespace

namespace ReplyReport {

QString asciiText(const QByteArray &reply)
{
    QString text;
    text.reserve(reply.size());
    for (const char c : reply) {
        const auto byte = quint8(c);
        const QChar character = LinkText::charOf(byte);
        // Padding keeps the escape at two digits, so byte 07 followed by the character 1 reads
        // \x071 and cannot be mistaken for \x71.
        if (character.category() == QChar::Other_Control)
            text += QStringLiteral("\\x") + Renderings::hexadecimal(byte).rightJustified(2, u'0');
        else if (character == u'\\')
            text += QStringLiteral("\\\\");
        else
            text += character;
    }
    return text;
}

QString lines(const QByteArray &reply, double firstByteMs)
{
    const auto first = quint8(reply.front());
    // One arg() call fills the markers in a single pass, so a reply that itself holds %7 is not
    // taken for a marker.
    return QStringLiteral("Decimal: %1\nHexadecimal: %2\nBinario: %3\nOctal: %4\nAscii: %5\n"
                          "Bytes: %6\nTiempo: %7 ms\n")
        .arg(Renderings::decimal(first), Renderings::hexadecimal(first), Renderings::binary(first),
             Renderings::octal(first), asciiText(reply), Renderings::hexBytes(reply),
             milliseconds(firstByteMs));
}

QByteArray json(const Exchange &exchange)
{
    QJsonObject object{
        {QStringLiteral("consulta"), exchange.number},
        {QStringLiteral("respuesta"), !exchange.reply.isEmpty()},
    };
    if (!exchange.reply.isEmpty()) {
        const auto first = quint8(exchange.reply.front());
        object.insert(QStringLiteral("decimal"), int(first));
        object.insert(QStringLiteral("hexadecimal"), Renderings::hexadecimal(first));
        object.insert(QStringLiteral("binario"), Renderings::binary(first));
        object.insert(QStringLiteral("octal"), Renderings::octal(first));
        object.insert(QStringLiteral("ascii"), LinkText::fromBytes(exchange.reply));
        object.insert(QStringLiteral("bytes"), QString::fromLatin1(exchange.reply.toHex().toUpper()));
        // Rounded through the text form and back, so 12.34567 goes out as the number 12.346.
        object.insert(QStringLiteral("tiempo_ms"), milliseconds(exchange.firstByteMs).toDouble());
        object.insert(QStringLiteral("cortada"), exchange.cut);
        object.insert(QStringLiteral("perdidos"), double(exchange.lost));
    }
    // Outside the test for a reply, because late bytes can also follow a wait that got no answer.
    if (!exchange.after.isEmpty())
        object.insert(QStringLiteral("sobrante"), QString::fromLatin1(exchange.after.toHex().toUpper()));
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace ReplyReport
