#include "exchange/request.h"

#include "link/seriallink.h"

namespace Request {

QByteArray standard()
{
    QByteArray request;
    request.append(char(kFirst)).append(char(kSecond));
    return request;
}

bool write(SerialLink &link, const QByteArray &request)
{
    for (const char byte : request) {
        if (!link.output(QByteArray(1, byte)))
            return false;
    }
    return true;
}

} // namespace Request
