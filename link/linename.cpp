/*
 * Turns a port name into a LineName and back. parse() looks for a scheme first: without one the
 * trimmed text is a local name and is checked no further; with one, both server and TCP port must
 * pass, or refused() gives the user a sentence in place of a name. What parse() accepted, text()
 * writes in a form that parse() reads back as the same LineName.
 */
#include "link/linename.h"

#include <QCoreApplication>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("LineName", text);
}

struct Scheme
{
    QLatin1StringView prefix;
    LineName::Kind kind;
};

constexpr Scheme kSchemes[] = {
    {QLatin1StringView("rfc2217://"), LineName::Kind::Rfc2217},
    {QLatin1StringView("socket://"), LineName::Kind::Socket},
};

QString schemeOf(LineName::Kind kind)
{
    for (const Scheme &scheme : kSchemes) {
        if (scheme.kind == kind)
            return scheme.prefix;
    }
    return {};
}

// The reason lands between a colon and a full stop, so it is passed without a capital or an end
// stop. Both arguments go into one arg() call: a "%2" in the user's text, as in the zone of
// "fe80::1%2", is then not taken for a place marker.
ParsedLineName refused(const QString &text, const QString &reason)
{
    return {std::nullopt,
            tr("«%1» no nombra ninguna línea de red: %2. Escriba rfc2217:// o socket://, el "
               "servidor y su puerto TCP, por ejemplo «rfc2217://192.168.1.20:2217» o "
               "«socket://[::1]:4001».")
                .arg(text, reason)};
}

// Stricter than toInt(), which would also take a sign: "+80" is refused.
bool isAsciiDigits(const QString &text)
{
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

// An IPv6 address: hexadecimal groups between colons, maybe an IPv4 address at its end, maybe
// a zone after '%' ("fe80::1%eth0"). Whether the groups add up is the system's to say when it
// connects; here the text only has to be one.
bool looksLikeIpv6(const QString &text)
{
    const qsizetype zone = text.indexOf(u'%');
    const QString address = zone < 0 ? text : text.left(zone);
    if (!address.contains(u':') || (zone >= 0 && zone == text.size() - 1))
        return false;
    for (const QChar c : address) {
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')
            || (c >= u'A' && c <= u'F');
        if (!hex && c != u':' && c != u'.')
            return false;
    }
    // Runs from the '%' on, and not at all when there is no zone.
    for (const QChar c : text.mid(address.size())) {
        if (c.isSpace())
            return false;
    }
    return true;
}

// A host name or an IPv4 address; whether it resolves is the system's to say when it connects.
// What cannot be in one is a blank, or a character that separates parts of an address.
bool canBeHostName(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace() || QStringView(u"/\\[]@?#").contains(c))
            return false;
    }
    return true;
}

} // namespace

QString LineName::text() const
{
    if (kind == Kind::Local)
        return local;
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return schemeOf(kind) + shownHost + u':' + QString::number(port);
}

ParsedLineName LineName::parse(const QString &text)
{
    const QString t = text.trimmed();
    const Scheme *scheme = nullptr;
    for (const Scheme &candidate : kSchemes) {
        if (t.startsWith(candidate.prefix, Qt::CaseInsensitive))
            scheme = &candidate;
    }
    if (!scheme)
        return {LineName{Kind::Local, t, {}, 0}, {}};

    const QString rest = t.mid(scheme->prefix.size());
    QString host;
    QString afterHost;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        if (close < 0)
            return refused(t, tr("la dirección IPv6 que empieza por «[» no se cierra con «]»"));
        host = rest.mid(1, close - 1);
        afterHost = rest.mid(close + 1);
        if (host.isEmpty())
            return refused(t, tr("le falta el servidor, su nombre o su dirección"));
        if (!looksLikeIpv6(host))
            return refused(t, tr("«%1», entre corchetes, no es una dirección IPv6").arg(host));
        if (!afterHost.isEmpty() && !afterHost.startsWith(u':'))
            return refused(t, tr("tras la dirección entre corchetes va «:» y el puerto TCP"));
    } else {
        // Splitting at the last colon turns "::1:4001" into the host "::1", whose own colons then
        // bring the advice about brackets.
        const qsizetype colon = rest.lastIndexOf(u':');
        host = colon < 0 ? rest : rest.left(colon);
        afterHost = colon < 0 ? QString() : rest.mid(colon);
        if (host.isEmpty())
            return refused(t, tr("le falta el servidor, su nombre o su dirección"));
        if (host.contains(u':'))
            return refused(t, tr("una dirección IPv6 va entre corchetes, como en «[::1]:4001»"));
        if (!canBeHostName(host))
            return refused(t, tr("«%1» no es un nombre de servidor ni una dirección").arg(host));
    }
    // afterHost is empty or starts with its colon here, so "server" and "server:" get the same
    // refusal.
    const QString portText = afterHost.mid(1);
    if (portText.isEmpty())
        return refused(t, tr("le falta el puerto TCP tras el servidor, después de «:»"));
    // Five digits at most keep toInt() from overflowing: "123456" becomes 0 and "99999" stays
    // 99999, and the range check refuses both.
    const int port = isAsciiDigits(portText) && portText.size() <= 5 ? portText.toInt() : 0;
    if (port < 1 || port > 65535)
        return refused(t, tr("«%1» no es un puerto TCP, que es un número de 1 a 65535")
                              .arg(portText));
    return {LineName{scheme->kind, {}, host, quint16(port)}, {}};
}
