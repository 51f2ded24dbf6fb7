#include "link/networkmessages.h"

#include "link/linkmessages.h"
#include "link/linktext.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("NetworkMessages", text);
}

QString opening(const LineName &name)
{
    return tr("No se pudo abrir el puerto %1.").arg(name.text()) + QLatin1Char('\n');
}

// The system's own words, set inside a sentence.
QString detail(const QString &cause)
{
    QString text = cause.trimmed();
    while (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace

namespace NetworkMessages {

QString connectFailed(const LineName &name, QAbstractSocket::SocketError error, const QString &cause)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return opening(name)
            + tr("El servidor %1 no acepta conexiones en el puerto TCP %2. Compruebe que el "
                 "servidor esté en marcha y que ese puerto sea el de la línea.")
                  .arg(name.host)
                  .arg(name.port);
    case QAbstractSocket::HostNotFoundError:
        return opening(name)
            + tr("No se encontró el servidor «%1». Compruebe su nombre, o escriba su dirección.")
                  .arg(name.host);
    default:
        break;
    }
    return opening(name)
        + tr("No se pudo conectar con el servidor (el sistema respondió: %1). Compruebe la red "
             "y vuelva a intentarlo.")
              .arg(detail(cause));
}

QString connectTimedOut(const LineName &name, std::chrono::milliseconds bound)
{
    return opening(name)
        + tr("El servidor %1 no respondió a la conexión en %2 s. Compruebe la red y la "
             "dirección del servidor.")
              .arg(name.host)
              .arg(double(bound.count()) / 1000.0);
}

QString connectionLost(const LineName &name, QAbstractSocket::SocketError error, const QString &cause)
{
    const QString what =
        tr("Se perdió la comunicación con el puerto %1: ").arg(name.text());
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return what
            + tr("el servidor cerró la conexión.\nCompruebe el servidor y vuelva a iniciar el "
                 "programa.");
    }
    return what
        + tr("la conexión con el servidor falló (el sistema respondió: %1).\nCompruebe la red "
             "y vuelva a iniciar el programa.")
              .arg(detail(cause));
}

QString serverRefused(const LineName &name, const QByteArray &words)
{
    return opening(name)
        + tr("El servidor %1 respondió «%2» y cerró la conexión. Compruebe que ningún otro "
             "programa use ese puerto y que el servidor pueda abrir el dispositivo.")
              .arg(name.host, LinkMessages::shownText(LinkText::fromBytes(words.trimmed())));
}

QString telnetOnSocket(const LineName &name)
{
    LineName telnet = name;
    telnet.kind = LineName::Kind::Rfc2217;
    return opening(name)
        + tr("El servidor %1 habla Telnet en el puerto TCP %2: es un puerto que también ajusta "
             "la línea serie (RFC 2217), y lo que envía no son bytes del dispositivo. Escriba "
             "%3.")
              .arg(name.host)
              .arg(name.port)
              .arg(telnet.text());
}

QString writeFailed(const LineName &name, const QString &cause)
{
    return tr("No se pudieron enviar los datos por el puerto %1 (el sistema respondió: %2).\n"
              "Compruebe la conexión y vuelva a iniciar el programa.")
        .arg(name.text(), detail(cause));
}

} // namespace NetworkMessages
