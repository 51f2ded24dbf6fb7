// What a port name names: a local device, or a line across the network with its scheme, server
// and TCP port, and why a malformed network name names none.
#include "link/linename.h"

#include <QTest>

// Checks LineName::parse() against a table of typed names, one row at a time. parse_data() writes
// the rows through two helpers, one for names that are taken and one for names that are refused,
// and both fill the same five columns. parse() reads a row back and lets the port column choose
// the branch: a negative port expects no name and a message, while zero or more expects a name and
// no message. The metatype declaration allows a Kind to travel in a table column.
Q_DECLARE_METATYPE(LineName::Kind)

class TestLineName : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs the two slots by name: parse_data() runs first, then parse() once for each row
    // it added.
    void parse_data();
    void parse();
};

void TestLineName::parse_data()
{
    using Kind = LineName::Kind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    // The name in its one form; for a refused name, a part of the reason that must be in the
    // message.
    QTest::addColumn<QString>("shownOrReason");

    // Local names carry port 0 and an empty host, and parse() compares both like any other value.
    const auto taken = [](const char *name, const QString &text, Kind kind, const QString &host,
                          int port, const QString &shown) {
        QTest::newRow(name) << text << kind << host << port << shown;
    };
    const auto refused = [](const char *name, const QString &text, const QString &reason) {
        // The -1 is what marks the row as refused. Kind and host only fill their columns, since
        // parse() does not compare them when the port is negative.
        QTest::newRow(name) << text << Kind::Local << QString() << -1 << reason;
    };
    taken("IPv4", "rfc2217://192.168.1.20:2217", Kind::Rfc2217, "192.168.1.20", 2217,
          "rfc2217://192.168.1.20:2217");
    taken("host name", "socket://banco-3.lab:4001", Kind::Socket, "banco-3.lab", 4001,
          "socket://banco-3.lab:4001");
    taken("IPv6 in brackets", "socket://[::1]:2000", Kind::Socket, "::1", 2000,
          "socket://[::1]:2000");
    taken("IPv6 with a zone", "rfc2217://[fe80::1%eth0]:2217", Kind::Rfc2217, "fe80::1%eth0",
          2217, "rfc2217://[fe80::1%eth0]:2217");
    // The scheme comes back in lower case and the blanks go, but the host keeps its capital. 65535
    // is the greatest port there is, and the row for 65536 below is the first value past it.
    taken("scheme in any case, blanks around", "  RFC2217://Host:65535 ", Kind::Rfc2217, "Host",
          65535, "rfc2217://Host:65535");
    taken("port 1, leading zeros", "socket://h:00001", Kind::Socket, "h", 1, "socket://h:1");
    taken("a device name stays local", "/dev/ttyUSB0", Kind::Local, QString(), 0, "/dev/ttyUSB0");
    taken("another scheme is a local name", "telnet://host:23", Kind::Local, QString(), 0,
          "telnet://host:23");
    taken("\"://\" inside a local name", "/dev/serial/x://rfc2217://h:1", Kind::Local, QString(), 0,
          "/dev/serial/x://rfc2217://h:1");
    taken("no slashes is no scheme", "rfc2217:h:2217", Kind::Local, QString(), 0, "rfc2217:h:2217");

    refused("no port", "rfc2217://host", "le falta el puerto TCP");
    refused("colon without a port", "socket://host:", "le falta el puerto TCP");
    refused("port 0", "socket://host:0", "«0» no es un puerto TCP");
    refused("port 65536", "rfc2217://host:65536", "«65536» no es un puerto TCP");
    // This number does not fit in 32 bits, so a conversion that wrapped round could give a port
    // that looks valid. The message must still quote all of its digits.
    refused("port far too big", "rfc2217://host:99999999999", "«99999999999» no es un puerto TCP");
    refused("port not a number", "socket://host:abc", "«abc» no es un puerto TCP");
    // Number conversions commonly accept a leading plus sign, but a port here is digits alone.
    refused("port with a sign", "socket://host:+80", "«+80» no es un puerto TCP");
    refused("port with options after it", "rfc2217://host:2217?ign_set_control",
            "«2217?ign_set_control» no es un puerto TCP");
    // These are the Arabic-Indic digits one and two: digits to Unicode, but not the 0 to 9 a port
    // is written in.
    refused("port in other digits", QStringLiteral("socket://host:\u0661\u0662"),
            QStringLiteral("«\u0661\u0662» no es un puerto TCP"));
    refused("empty host", "rfc2217://:2217", "le falta el servidor");
    refused("nothing after the scheme", "socket://", "le falta el servidor");
    refused("empty brackets", "socket://[]:2000", "le falta el servidor");
    refused("bracket unclosed", "socket://[::1:2000", "no se cierra con «]»");
    // Without brackets nothing tells whether the last group, 2000, is the port or one more part of
    // the address.
    refused("IPv6 without brackets", "socket://::1:2000", "va entre corchetes");
    refused("no IPv6 in brackets", "socket://[host]:2000", "«host», entre corchetes");
    refused("junk after the brackets", "socket://[::1]2000", "tras la dirección entre corchetes");
    refused("blank inside the host", "rfc2217://mi host:2217", "«mi host» no es un nombre");
    refused("a path for a host", "rfc2217://host/x:2217", "«host/x» no es un nombre");
}

void TestLineName::parse()
{
    QFETCH(QString, text);
    QFETCH(LineName::Kind, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(QString, shownOrReason);

    const ParsedLineName parsed = LineName::parse(text);
    // shownOrReason holds a part of the message in this branch and the name's one form after it.
    if (port < 0) {
        QVERIFY2(!parsed.name, qPrintable(parsed.name->text()));
        QVERIFY2(parsed.problem.contains(shownOrReason), qPrintable(parsed.problem));
        // The message names what was typed and shows a name that is taken.
        QVERIFY2(parsed.problem.startsWith(u'«' + text.trimmed() + u'»'), qPrintable(parsed.problem));
        const QString example = QStringLiteral("rfc2217://192.168.1.20:2217");
        QVERIFY(parsed.problem.contains(example));
        // The example the message offers must itself be a name that parse() takes, or the advice
        // would lead to another refusal.
        QVERIFY(LineName::parse(example).name);
        return;
    }
    // This check comes before every use of parsed.name-> below: a failed QVERIFY2 leaves the
    // function, so an empty name is not dereferenced.
    QVERIFY2(parsed.name, qPrintable(parsed.problem));
    QVERIFY(parsed.problem.isEmpty());
    QCOMPARE(parsed.name->kind, kind);
    QCOMPARE(parsed.name->host, host);
    QCOMPARE(int(parsed.name->port), port);
    QCOMPARE(parsed.name->text(), shownOrReason);
    // The one form reads back as the same name.
    QCOMPARE(LineName::parse(parsed.name->text()).name, parsed.name);
}

// This main creates a QCoreApplication, so the test needs no display. The .moc file is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestLineName)
#include "tst_linename.moc"
