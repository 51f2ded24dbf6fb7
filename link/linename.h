#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

// What a port name names: a local device, or a line to a device across the network, which is
// "rfc2217://HOST:PORT" (a Telnet server that also sets the device's line, RFC 2217) or
// "socket://HOST:PORT" (a plain TCP port whose bytes are the device's). HOST is a name, an IPv4
// address or an IPv6 address in brackets ("[::1]").
//
// A name is a network line's only when it starts with one of the two schemes, in any case
// ("RFC2217://" too, as a URL's scheme has no case): every other name is a local device's and
// is kept as it was given, also one that merely contains "://" elsewhere ("/dev/x://y",
// "telnet://host:23"), so that no device name that worked before changes its meaning.
struct LineName
{
    enum class Kind { Local, Rfc2217, Socket };

    Kind kind = Kind::Local;
    // A local name as it was given, blanks around it dropped.
    QString local;
    // A network line's server, without brackets, and its TCP port (1 to 65535).
    QString host;
    quint16 port = 0;

    bool isNetwork() const { return kind != Kind::Local; }
    // The name in one form: a local one as given, a network one with its scheme in lower case
    // and an IPv6 address in brackets ("rfc2217://[::1]:2000").
    QString text() const;

    bool operator==(const LineName &) const = default;

    static struct ParsedLineName parse(const QString &text);
};

// A name, or why the text names no network line, in a sentence for the user.
struct ParsedLineName
{
    std::optional<LineName> name;
    QString problem;
};
