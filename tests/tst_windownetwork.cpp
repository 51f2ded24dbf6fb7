// The window with its port 1 across the network: Debian's ser2net serves the test's
// pseudo-terminal, and the window reaches it through rfc2217:// or socket://.
#include "exchange/pendingreceives.h"
#include "messagecatcher.h"
#include "scriptedserver.h"
#include "ser2netserver.h"
#include "testbytes.h"
#include "window/program.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// Limit for waits that depend on a server, twice the five seconds that QTRY_VERIFY2 allows by
// default.
constexpr int kNetworkMs = 10000;

// Types a value into a list and presses Enter, as a user choosing by keyboard.
void choose(QComboBox *list, const QString &text)
{
    // setText() alone is not a user's choice, since it emits no textEdited; the Return that
    // follows makes the editable list act on the text.
    list->lineEdit()->setText(text);
    QTest::keyClick(list->lineEdit(), Qt::Key_Return);
}

QString nameOn(const QString &scheme, const Ser2netServer &server)
{
    const quint16 port = scheme == QLatin1String("rfc2217") ? server.telnetPort() : server.rawPort();
    return QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port);
}

// The messages that came, but for the notice that ser2net on a pseudo-terminal answers no DTR.
QStringList saidBesidesDtr(const MessageCatcher &messages)
{
    // Order is kept, so at(0) of the result is the first message that does not mention DTR. Tests
    // that count messages exactly use this list wherever ser2net may add its notice.
    QStringList said;
    for (const QString &text : messages.texts) {
        if (!text.contains(QLatin1String("DTR")))
            said.append(text);
    }
    return said;
}

speed_t speedOf(const PtyDevice &device)
{
    // The result is a termios code, not a number of bit/s, so callers compare it with B4800 or
    // B9600 and never with 4800 or 9600.
    const termios line = device.lineSettings();
    return cfgetospeed(&line);
}

} // namespace

// A macro because QSKIP returns from the function it is expanded in: inside a helper it would
// leave only the helper, and the test would go on without a server.
#define REQUIRE_SER2NET()                                                                          \
    do {                                                                                           \
        if (Ser2netServer::program().isEmpty())                                                    \
            QSKIP("ser2net is not installed: scripts/install-deps.sh installs it");                \
    } while (false)

// Each test names port 1 or chooses a port in Combo5, then checks both ends: what the window shows
// and what the pseudo-terminal received or how its line is set. The tests that need ser2net skip
// without it; a refusal it would not give comes from ScriptedServer, and a missing server from a
// port just closed.
class TestWindowNetwork : public QObject
{
    Q_OBJECT

private slots:
    void exchangeAcrossTheNetwork_data();
    void exchangeAcrossTheNetwork();
    void speedChange_data();
    void speedChange();
    void refusedByTheServerLater();
    void serverThatIsNotThereEndsTheProgram();
    void comListMovesToTheNetwork();
};

void TestWindowNetwork::exchangeAcrossTheNetwork_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("rfc2217") << "rfc2217";
    QTest::newRow("socket") << "socket";
}

void TestWindowNetwork::exchangeAcrossTheNetwork()
{
    REQUIRE_SER2NET();
    QFETCH(QString, scheme);
    WindowFixture w;
    // start() checks the fixture's device only when no port is named, so a test that names one
    // checks it here, before ser2net is given its path.
    QVERIFY2(w.device.isValid(), qPrintable(w.device.errorString()));
    Ser2netServer server;
    QVERIFY2(server.start(w.device.path()), qPrintable(server.errorString()));
    w.device.setReply("Hola!");
    MessageCatcher messages;

    QVERIFY(w.start(nameOn(scheme, server)));
    // The window is up while the line connects, and a press meanwhile waits for its reply.
    QVERIFY2(!w.form->link().isOpen(), "the window did not wait for the connection");
    // click() calls the handler directly, so the waiting request can be counted on the next line,
    // before the line has had to open.
    w.button("Command2")->click();
    QCOMPARE(w.form->pendingReceives().waiting(), 1);
    QTRY_VERIFY2_WITH_TIMEOUT(w.text("Text5") == "Hola!", "waited for the reply across the network",
                              kNetworkMs);
    // The four number fields show only the first byte of the reply: "H" is 72, hexadecimal 48,
    // octal 110.
    QCOMPARE(w.text("Text1"), "72");
    QCOMPARE(w.text("Text2"), "48");
    QCOMPARE(w.text("Text3"), "01001000");
    QCOMPARE(w.text("Text4"), "110");
    // An exact match: the request pressed before the connection went out once, and none of the
    // Telnet negotiation leaked through to the device.
    QCOMPARE(w.device.received(), kRequest);

    w.field("Text6")->setText("A");
    w.button("Command3")->click();
    QTRY_VERIFY2_WITH_TIMEOUT(w.device.received() == kRequest + "A", "waited for Enviar's byte at the device",
                              kNetworkMs);
    QCOMPARE(saidBesidesDtr(messages), QStringList());
}

void TestWindowNetwork::speedChange_data()
{
    QTest::addColumn<QString>("scheme");
    // The message that the change brings, or empty when it reaches the device.
    QTest::addColumn<QStringList>("message");
    QTest::newRow("rfc2217 sets the device's line") << "rfc2217" << QStringList();
    // A raw socket carries data bytes only, with no way to ask the server for a speed. Both
    // fragments must appear in the same message.
    QTest::newRow("socket refuses it")
        << "socket"
        << QStringList{"no acepta la velocidad de 4800 bit/s: en una línea socket://",
                       "El puerto sigue con la configuración anterior."};
}

void TestWindowNetwork::speedChange()
{
    REQUIRE_SER2NET();
    QFETCH(QString, scheme);
    QFETCH(QStringList, message);
    WindowFixture w;
    QVERIFY2(w.device.isValid(), qPrintable(w.device.errorString()));
    Ser2netServer server;
    QVERIFY2(server.start(w.device.path()), qPrintable(server.errorString()));
    MessageCatcher messages;
    QVERIFY(w.start(nameOn(scheme, server)));
    // The device's speed means something only once the line is open; read earlier, it could be the
    // pseudo-terminal's own.
    QTRY_VERIFY2_WITH_TIMEOUT(w.form->link().isOpen(), "waited for the line to open", kNetworkMs);
    QCOMPARE(speedOf(w.device), speed_t(B9600));
    auto *speeds = w.form->findChild<QComboBox *>("Combo1");
    const QString before = speeds->currentText();

    choose(speeds, "4800");
    if (message.isEmpty()) {
        // The proof is the device's own line, across the server, and not just what the window
        // believes it has set.
        QTRY_VERIFY2_WITH_TIMEOUT(speedOf(w.device) == B4800, "waited for the device's line at 4800 bit/s",
                                  kNetworkMs);
        QCOMPARE(speeds->currentText(), "4800");
        QCOMPARE(w.form->link().settings().baudRate, 4800);
    } else {
        QTRY_VERIFY2(saidBesidesDtr(messages).size() == 1, "waited for the refusal");
        const QString said = saidBesidesDtr(messages).at(0);
        for (const QString &saying : message)
            QVERIFY2(said.contains(saying), qPrintable(said));
        // A refusal must leave the list, the device and the link's settings in agreement at the
        // old speed; checking only one would miss a half-applied change.
        QCOMPARE(speeds->currentText(), before);
        QCOMPARE(speedOf(w.device), speed_t(B9600));
        QCOMPARE(w.form->link().settings().baudRate, 9600);
    }
    // The line still carries the exchange, and no second message came.
    w.device.setReply("ok");
    w.press("Command2");
    QTRY_VERIFY2_WITH_TIMEOUT(w.text("Text5") == "ok", "waited for an exchange after the change", kNetworkMs);
    QCOMPARE(saidBesidesDtr(messages).size(), message.isEmpty() ? 0 : 1);
}

void TestWindowNetwork::refusedByTheServerLater()
{
    // ser2net takes every value the panel offers; this server answers 19200 bit/s to 4800.
    ScriptedServer peer(ScriptedServer::Kind::Telnet);
    QVERIFY(peer.listen());
    // After the command byte 01, RFC 2217 carries the speed as four bytes, high byte first:
    // 000012c0 is 4800 and 00004b00 is 19200. The answer is set before the window starts, and the
    // opening at 9600 does not match it.
    peer.answer("01000012c0", "00004b00");
    WindowFixture w;
    MessageCatcher messages;
    QVERIFY(w.start(QStringLiteral("rfc2217://127.0.0.1:%1").arg(peer.port())));
    QTRY_VERIFY2_WITH_TIMEOUT(w.form->link().isOpen(), "waited for the line to open", kNetworkMs);
    auto *speeds = w.form->findChild<QComboBox *>("Combo1");
    const QString before = speeds->currentText();

    choose(speeds, "4800");
    // The unfiltered list is counted here, so this server must bring no DTR notice either.
    QTRY_VERIFY2_WITH_TIMEOUT(messages.texts.size() == 1, "waited for the server's refusal", kNetworkMs);
    for (const char *saying : {"no acepta la velocidad de 4800 bit/s: el servidor respondió 19200 bit/s",
                               "El puerto sigue con la configuración anterior."})
        QVERIFY2(messages.texts.at(0).contains(saying), qPrintable(messages.texts.at(0)));
    QCOMPARE(speeds->currentText(), before);
    QCOMPARE(w.form->link().settings().baudRate, 9600);

    // The list took the refused value back: choosing it again asks the server again.
    choose(speeds, "4800");
    QTRY_VERIFY2_WITH_TIMEOUT(messages.texts.size() == 2, "waited for the second refusal", kNetworkMs);
    // Being refused a setting, even twice, must not cost the connection.
    QVERIFY(w.form->link().isOpen());
}

void TestWindowNetwork::serverThatIsNotThereEndsTheProgram()
{
    quint16 port = 0;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of the
        // block, which leaves a number where nobody listens and a connection is refused at once.
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const QString name = QStringLiteral("rfc2217://127.0.0.1:%1").arg(port);
    qputenv("RECEPCION_COM1", name.toLocal8Bit());
    MessageCatcher messages;
    // Should the failure never end the program, the test ends its event loop with a status of
    // its own rather than wait for ctest's limit.
    QTimer safety;
    safety.setSingleShot(true);
    QObject::connect(&safety, &QTimer::timeout, qApp, [] { QCoreApplication::exit(99); });
    safety.start(std::chrono::seconds(30));

    // The window does not wait for a network connection, so this failure can come with the event
    // loop already running; it must still end in status 1 and a single message.
    QCOMPARE(runProgram(), 1);
    QCOMPARE(messages.texts.size(), 1);
    for (const QString &saying : {"No se pudo abrir el puerto " + name, QStringLiteral("no acepta conexiones")})
        QVERIFY2(messages.texts.at(0).contains(saying), qPrintable(messages.texts.at(0)));
}

void TestWindowNetwork::comListMovesToTheNetwork()
{
    REQUIRE_SER2NET();
    // A second device, apart from the fixture's own on Com 1, so that the bytes each one receives
    // tell which line the window used.
    PtyDevice remote;
    QVERIFY2(remote.isValid(), qPrintable(remote.errorString()));
    Ser2netServer server;
    QVERIFY2(server.start(remote.path()), qPrintable(server.errorString()));
    WindowFixture w;
    QVERIFY2(w.start(), qPrintable(w.device.errorString()));
    MessageCatcher messages;
    auto *ports = w.form->findChild<QComboBox *>("Combo5");
    const QString before = ports->currentText();

    // A raw line to the server's Telnet port does not open: the window stays on Com 1.
    choose(ports, QStringLiteral("socket://127.0.0.1:%1").arg(server.telnetPort()));
    QTRY_VERIFY2_WITH_TIMEOUT(messages.texts.size() == 1, "waited for the refused move", kNetworkMs);
    QVERIFY2(messages.texts.at(0).contains("El puerto sigue siendo Com 1."), qPrintable(messages.texts.at(0)));
    QCOMPARE(ports->currentText(), before);
    // The list's text alone would not show that the link itself stayed on the old port.
    QCOMPARE(w.form->link().port().device, w.device.path());

    const QString name = nameOn(QStringLiteral("rfc2217"), server);
    choose(ports, name);
    // The link names the new port only once the move has succeeded, so this waits for the
    // connection; a request pressed sooner could still go to Com 1.
    QTRY_VERIFY2_WITH_TIMEOUT(w.form->link().port().device == name, "waited for the move across the network",
                              kNetworkMs);
    remote.setReply("R");
    w.press("Command2");
    QTRY_VERIFY2_WITH_TIMEOUT(w.text("Text5") == "R", "waited for the remote device's reply", kNetworkMs);
    // Nothing was pressed before the move, so a single byte here would mean that the request took
    // the old line.
    QCOMPARE(w.device.received(), QByteArray());
    QCOMPARE(remote.received(), kRequest);
    // Still the one message from the refused move: the successful one may add the DTR notice but
    // nothing else.
    QCOMPARE(saidBesidesDtr(messages).size(), 1);
}

QTEST_MAIN(TestWindowNetwork)
#include "tst_windownetwork.moc"
