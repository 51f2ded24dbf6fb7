/*
 * Builds a request, fixed or read from hexadecimal text, and sends it byte by byte.
 */
#include "exchange/request.h"

#include "link/line.h"

#include <QRegularExpression>

namespace Request {

QByteArray standard()
{
    QByteArray request;
    request.append(char(kFirst)).append(char(kSecond));
    return request;
}

std::optional<QByteArray> fromHex(const QString &text)
{
    QByteArray request;
    for (const QString &group : text.split(QRegularExpression(QStringLiteral("\\s+")),
                                           Qt::SkipEmptyParts)) {
        // QByteArray::fromHex skips characters that are not hexadecimal, so each group is checked
        // first: "FE18" passes, "FE1" rejects the whole text.
        static const QRegularExpression wholeBytes(QStringLiteral("^([0-9A-Fa-f]{2})+$"));
        if (!wholeBytes.match(group).hasMatch())
            return std::nullopt;
        request += QByteArray::fromHex(group.toLatin1());
    }
    if (request.isEmpty() || request.size() > kLongest)
        return std::nullopt;
    return request;
}

bool write(Line &link, const QByteArray &request)
{
    // Stops at the first failed byte; those before it were already handed to the link.
    for (const char byte : request) {
        if (!link.output(QByteArray(1, byte)))
            return false;
    }
    return true;
}

} // namespace Request
