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
    return QStringLiteral("Decimal: %1\nHexadecimal: %2\nBinario: %3\nOctal: %4\nAscii: %5\n"
                          "Bytes: %6\nTiempo: %7 ms\n")
        .arg(Renderings::decimal(first), Renderings::hexadecimal(first), Renderings::binary(first),
             Renderings::octal(first), asciiText(reply), Renderings::hexBytes(reply),
             milliseconds(firstByteMs));
}

QByteArray json(int exchange, const QByteArray &reply, double firstByteMs)
{
    const auto first = quint8(reply.front());
    const QJsonObject object{
        {QStringLiteral("consulta"), exchange},
        {QStringLiteral("respuesta"), true},
        {QStringLiteral("decimal"), int(first)},
        {QStringLiteral("hexadecimal"), Renderings::hexadecimal(first)},
        {QStringLiteral("binario"), Renderings::binary(first)},
        {QStringLiteral("octal"), Renderings::octal(first)},
        {QStringLiteral("ascii"), LinkText::fromBytes(reply)},
        {QStringLiteral("bytes"), QString::fromLatin1(reply.toHex().toUpper())},
        {QStringLiteral("tiempo_ms"), milliseconds(firstByteMs).toDouble()},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray jsonUnanswered(int exchange)
{
    const QJsonObject object{
        {QStringLiteral("consulta"), exchange},
        {QStringLiteral("respuesta"), false},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace ReplyReport
