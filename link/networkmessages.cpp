/*
 * Builds the user's Spanish messages for a network line that fails, from the line's name and what
 * the system or the server said. Failures before the line is open begin with opening() and add the
 * cause and what to check; later ones word their own first sentence. The system's words and the
 * server's pass through LinkMessages before they are inserted. No state is kept between calls.
 */
#include "link/networkmessages.h"

#include "link/linkmessages.h"
#include "link/linktext.h"

#include <QCoreApplication>

namespace {

// The context is a fixed string that translations must be filed under; without a matching one,
// translate() gives back the Spanish source text.
QString tr(const char *text)
{
    return QCoreApplication::translate("NetworkMessages", text);
}

// Ends in a newline, so callers append the reason directly as the second line.
QString opening(const LineName &name)
{
    return tr("No se pudo abrir el puerto %1.").arg(name.text()) + QLatin1Char('\n');
}

// "HOST:PORT", an IPv6 address in brackets.
QString address(const LineName &name)
{
    return name.text().section(QStringLiteral("://"), 1);
}

// A server's own words, which are bytes off the network: read as the line's text is, written
// as any other program's words are (LinkMessages::shownText), so that no control byte reaches
// the message's reader, and cut, so that a long text does not drown the message.
QString serverWords(const QByteArray &said)
{
    // Counted in bytes before decoding, not in characters: a reply of 200 bytes is shown whole,
    // one of 201 loses its last byte and gains the ellipsis.
    constexpr qsizetype kShown = 200;
    QString text = LinkMessages::shownText(LinkText::fromBytes(said.left(kShown)));
    if (said.size() > kShown)
        text += QStringLiteral("…");
    return text;
}

} // namespace

namespace NetworkMessages {

QString connectFailed(const LineName &name, QAbstractSocket::SocketError error, const QString &cause)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        // The arg() call binds to the tr() text alone, so a percent sign in the already finished
        // first line is never taken for a place marker. Passing both values in one arg() likewise
        // keeps a "%1" inside the system's words as it is.
        return opening(name)
            + tr("El servidor %1 no acepta conexiones (el sistema respondió: %2). Compruebe que "
                 "el servidor esté en marcha y que ese puerto TCP sea el de la línea.")
                  .arg(address(name), LinkMessages::systemWords(cause));
    case QAbstractSocket::HostNotFoundError:
        return opening(name)
            + tr("No se encontró el servidor «%1». Compruebe su nombre, o escriba su dirección.")
                  .arg(name.host);
    // Errors without advice of their own leave the switch for the general sentence, which still
    // quotes the system.
    default:
        break;
    }
    return opening(name)
        + tr("No se pudo conectar con el servidor (el sistema respondió: %1). Compruebe la red "
             "y vuelva a intentarlo.")
              .arg(LinkMessages::systemWords(cause));
}

QString closedAtOpening(const LineName &name, const QByteArray &said)
{
    if (said.isEmpty()) {
        return opening(name)
            + tr("El servidor %1 cerró la conexión sin decir por qué. Compruebe que el "
                 "dispositivo esté conectado al servidor y que ningún otro programa lo use.")
                  .arg(address(name));
    }
    return opening(name)
        + tr("El servidor %1 cerró la conexión tras responder: «%2». Compruebe que el "
             "dispositivo esté conectado al servidor y que ningún otro programa lo use.")
              .arg(address(name), serverWords(said.trimmed()));
}

QString telnetOnSocket(const LineName &name)
{
    // A copy with only the kind changed, so that text() gives the same server's name in the form
    // to type instead.
    LineName telnet = name;
    telnet.kind = LineName::Kind::Rfc2217;
    return opening(name)
        + tr("El servidor %1 empezó a negociar según Telnet: lo que envía no son bytes del "
             "dispositivo.")
              .arg(address(name))
        + QLatin1Char('\n')
        + tr("Si es un puerto que controla el puerto serie según RFC 2217, escriba %1.")
              .arg(telnet.text());
}

QString connectTimedOut(const LineName &name, std::chrono::milliseconds bound)
{
    // The division is in floating point, so a bound of 5000 ms reads "5" and one of 1500 ms "1.5".
    return opening(name)
        + tr("El servidor %1 no respondió a la conexión en %2 s. Compruebe la red y la "
             "dirección del servidor.")
              .arg(address(name))
              .arg(double(bound.count()) / 1000.0);
}

QString connectionLost(const LineName &name, QAbstractSocket::SocketError error, const QString &cause)
{
    const QString what =
        tr("Se perdió la comunicación con el puerto %1: ").arg(name.text());
    // A close by the server is an ordinary end, told without the system's words; other errors
    // quote them.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        return what
            + tr("el servidor cerró la conexión.\nCompruebe el servidor y vuelva a iniciar el "
                 "programa.");
    }
    return what
        + tr("la conexión con el servidor falló (el sistema respondió: %1).\nCompruebe la red "
             "y vuelva a iniciar el programa.")
              .arg(LinkMessages::systemWords(cause));
}

QString writeFailed(const LineName &name, const QString &cause)
{
    return tr("No se pudieron enviar los datos por el puerto %1 (el sistema respondió: %2).\n"
              "Compruebe la conexión y vuelva a iniciar el programa.")
        .arg(name.text(), LinkMessages::systemWords(cause));
}

} // namespace NetworkMessages
