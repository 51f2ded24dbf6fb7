// A line across the network against a small scripted server on 127.0.0.1: it opens a socket://
// line at once and an rfc2217:// line once the server has taken its settings, refuses in the
// user's words what the server did not take, and carries every byte value both ways. Then the
// same line against Debian's ser2net, serving the simulated device on a pseudo-terminal: the
// exchange, the line's settings as the device sees them, and each way that the server or the
// device fails.
#include "link/linename.h"
#include "link/networkline.h"
#include "link/networkmessages.h"
#include "link/telnetcodec.h"
#include "ptydevice.h"
#include "scriptedserver.h"
#include "ser2netserver.h"
#include "testbytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {


LineName nameOf(const QString &text)
{
    return *LineName::parse(text).name;
}

// The simulated device, on a pseudo-terminal of its own; it ends with the test, also when the
// watchdog aborts it, since its standard input is a pipe from the test.
class Simulator : public QProcess
{
public:
    ~Simulator() override
    {
        terminate();
        waitForFinished(5000);
    }

    // Starts it with these options; the pseudo-terminal's slave, or empty when it made none.
    QString start(const QTemporaryDir &dir, const QStringList &options)
    {
        const QString link = dir.filePath(QStringLiteral("pty"));
        m_log = dir.filePath(QStringLiteral("device.log"));
        setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcess::start(qEnvironmentVariable("RECEPCION_SIMULATOR"),
                        QStringList{"--link", link, "--log", m_log, "--stdin-eof"} + options);
        if (!waitForStarted())
            return {};
        // The simulator names its line once the line is there.
        QDeadlineTimer deadline(10000);
        while (!canReadLine() && !deadline.hasExpired())
            waitForReadyRead(int(deadline.remainingTime()));
        return canReadLine() ? QFileInfo(link).symLinkTarget() : QString();
    }

    // Every byte that the device read from its line, from its log's "rx:" lines.
    QByteArray received() const
    {
        QFile log(m_log);
        QByteArray bytes;
        if (!log.open(QIODevice::ReadOnly))
            return bytes;
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (line.startsWith("rx: "))
                bytes += QByteArray::fromHex(line.mid(4));
        }
        return bytes;
    }

private:
    QString m_log;
};

// The line's bytes until there are at least `size` of them, or the deadline.
QByteArray inputOf(NetworkLine &line, qsizetype size)
{
    QByteArray bytes;
    QDeadlineTimer deadline(10000);
    QSignalSpy received(&line, &NetworkLine::received);
    while ((bytes += line.input()).size() < size && !deadline.hasExpired())
        received.wait(int(deadline.remainingTime()));
    return bytes;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}


// A listener on 127.0.0.1 that answers no further connection: its queue holds one, which one
// connection of its own fills and which nobody accepts, and Linux drops the SYNs of the others
// (syncookies or not), so that their connect() waits as for a server that is not there.
class FullListener
{
public:
    FullListener()
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        m_filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (m_listener < 0 || m_filler < 0
            || ::bind(m_listener, reinterpret_cast<sockaddr *>(&address), size) != 0
            || ::listen(m_listener, 0) != 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &size) != 0) {
            m_error = QStringLiteral("no listener on 127.0.0.1: %1").arg(qt_error_string(errno));
            return;
        }
        if (::connect(m_filler, reinterpret_cast<sockaddr *>(&address), size) != 0) {
            m_error = QStringLiteral("no connection to its own listener: %1").arg(qt_error_string(errno));
            return;
        }
        // The queue is full once the listener has the connection to hand out: then it reads.
        pollfd queued{m_listener, POLLIN, 0};
        if (::poll(&queued, 1, 5000) != 1) {
            m_error = QStringLiteral("the system queued no connection to 127.0.0.1 within 5 s");
            return;
        }
        m_port = ntohs(address.sin_port);
    }
    ~FullListener()
    {
        for (const int fd : {m_filler, m_listener}) {
            if (fd >= 0)
                ::close(fd);
        }
    }
    FullListener(const FullListener &) = delete;
    FullListener &operator=(const FullListener &) = delete;

    // Its port, or 0 with errorString() when it could not be made.
    quint16 port() const { return m_port; }
    QString errorString() const { return m_error; }

private:
    int m_listener = -1;
    int m_filler = -1;
    quint16 m_port = 0;
    QString m_error;
};

} // namespace

class TestNetworkLine : public QObject
{
    Q_OBJECT

private slots:
    void opening_data();
    void opening();
    void bytesBothWays_data();
    void bytesBothWays();
    void liveChangeRefused();
    void serverHangsUp();
    void serversWords_data();
    void serversWords();

    void exchangeThroughSer2net_data();
    void exchangeThroughSer2net();
    void settingsReachTheDevice_data();
    void settingsReachTheDevice();
    void refusedThroughSer2net_data();
    void refusedThroughSer2net();
    void deviceGoesAwayMidRun_data();
    void deviceGoesAwayMidRun();

    void connectionUnanswered();
};

void TestNetworkLine::opening_data()
{
    using Kind = ScriptedServer::Kind;
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<Kind>("server");
    // A setting's answer, as ScriptedServer::answer() takes it.
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("answer");
    // A part of the message: openFailed()'s, or notice()'s once the line is open.
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("opens");

    QTest::newRow("rfc2217, every setting taken")
        << "rfc2217" << Kind::Telnet << QByteArray() << QByteArray() << "" << true;
    QTest::newRow("rfc2217, DTR unanswered: a notice")
        << "rfc2217" << Kind::Telnet << QByteArray("0508") << QByteArray()
        << "no activó la señal DTR (el sistema respondió: el servidor no respondió en 1 s)" << true;
    QTest::newRow("rfc2217, other data bits answered")
        << "rfc2217" << Kind::Telnet << QByteArray("0208") << QByteArray("07")
        << "con la configuración de la línea: el servidor respondió 7 bits de datos" << false;
    QTest::newRow("rfc2217, the speed unanswered")
        << "rfc2217" << Kind::Telnet << QByteArray("0100002580") << QByteArray()
        << "con la configuración de la línea: el servidor no respondió en 1 s" << false;
    QTest::newRow("rfc2217 to a raw port")
        << "rfc2217" << Kind::Raw << QByteArray() << QByteArray() << "escriba socket://127.0.0.1:"
        << false;
    QTest::newRow("socket to a raw port")
        << "socket" << Kind::Raw << QByteArray() << QByteArray() << "" << true;
}

void TestNetworkLine::opening()
{
    QFETCH(QString, scheme);
    QFETCH(ScriptedServer::Kind, server);
    QFETCH(QByteArray, asked);
    QFETCH(QByteArray, answer);
    QFETCH(QString, message);
    QFETCH(bool, opens);

    ScriptedServer peer(server);
    QVERIFY(peer.listen());
    if (!asked.isEmpty())
        peer.answer(asked, answer);
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    QSignalSpy notice(&line, &NetworkLine::notice);
    QVERIFY(opened.isValid() && failed.isValid() && notice.isValid());
    line.open(nameOf(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(peer.port())),
              LineSettings());
    QTRY_VERIFY2_WITH_TIMEOUT(opened.count() + failed.count() > 0,
                              "the line opened or was refused", 10000);
    QCOMPARE(opened.count(), opens ? 1 : 0);
    QCOMPARE(line.isOpen(), opens);
    if (!opens) {
        const QString text = failed.value(0).value(0).toString();
        QVERIFY2(text.contains(message), qPrintable(text));
        return;
    }
    // A DTR without answer is told of while the line is in use: the line does not wait for it.
    QCOMPARE(notice.count(), 0);
    if (!message.isEmpty()) {
        QTRY_VERIFY2_WITH_TIMEOUT(notice.count() == 1, "the notice came after the opening", 10000);
        const QString text = notice.value(0).value(0).toString();
        QVERIFY2(text.contains(message), qPrintable(text));
    }
}

void TestNetworkLine::bytesBothWays_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<ScriptedServer::Kind>("server");
    QTest::newRow("rfc2217") << "rfc2217" << ScriptedServer::Kind::Telnet;
    QTest::newRow("socket") << "socket" << ScriptedServer::Kind::Raw;
}

void TestNetworkLine::bytesBothWays()
{
    QFETCH(QString, scheme);
    QFETCH(ScriptedServer::Kind, server);

    ScriptedServer peer(server);
    QVERIFY(peer.listen());
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    line.open(nameOf(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(peer.port())),
              LineSettings());
    QVERIFY2(opened.wait(10000), "the line opened");

    // Every byte value, 0xFF among them, twice.
    const QByteArray bytes = allBytes() + allBytes();
    QVERIFY(line.output(bytes));
    QTRY_VERIFY2_WITH_TIMEOUT(peer.deviceBytes().size() >= bytes.size(),
                              "the device had every byte", 10000);
    QCOMPARE(peer.deviceBytes(), bytes);
    QByteArray back;
    QTRY_VERIFY2_WITH_TIMEOUT((back += line.input()).size() >= bytes.size(),
                              "every byte came back", 10000);
    QCOMPARE(back, bytes);
    QCOMPARE(line.takeLostCount(), 0);
}

void TestNetworkLine::liveChangeRefused()
{
    ScriptedServer peer(ScriptedServer::Kind::Telnet);
    QVERIFY(peer.listen());
    // 4800 bit/s asked, 19200 answered.
    peer.answer("01000012c0", "00004b00");
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy refused(&line, &NetworkLine::settingRefused);
    line.open(nameOf(QStringLiteral("rfc2217://127.0.0.1:%1").arg(peer.port())), LineSettings());
    QVERIFY2(opened.wait(10000), "the line opened");
    LineSettings slower;
    slower.baudRate = 4800;
    line.applySettings(slower);
    QVERIFY2(refused.wait(10000), "the change was refused");
    const QString text = refused.value(0).value(0).toString();
    QVERIFY2(text.contains("no acepta la velocidad de 4800 bit/s: el servidor respondió 19200 bit/s"),
             qPrintable(text));
    QVERIFY(line.isOpen());
}

void TestNetworkLine::serverHangsUp()
{
    ScriptedServer peer(ScriptedServer::Kind::Raw);
    QVERIFY(peer.listen());
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy lost(&line, &NetworkLine::lineFailed);
    line.open(nameOf(QStringLiteral("socket://127.0.0.1:%1").arg(peer.port())), LineSettings());
    QVERIFY2(opened.wait(10000), "the line opened");
    peer.hangUp();
    QVERIFY2(lost.wait(10000), "the line was lost");
    QCOMPARE(lost.count(), 1);
    QVERIFY2(lost.value(0).value(0).toString().contains("el servidor cerró la conexión"),
             qPrintable(lost.value(0).value(0).toString()));
    QVERIFY(!line.isOpen());
}

// What a server said before it hung up is shown as the line's text, every byte that could act
// on a terminal written as its code.
void TestNetworkLine::serversWords_data()
{
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("shown");

    QTest::newRow("nothing said") << QByteArray() << "cerró la conexión sin decir por qué";
    QTest::newRow("a line of text") << QByteArray("Port already in use\r\n")
                                    << "cerró la conexión tras responder: «Port already in use».";
    QTest::newRow("a terminal's control sequence and a backslash")
        << QByteArray("\x1b[2Jgone\\now\x07") << "«\\x1B[2Jgone\\\\now\\x07»";
    QTest::newRow("Windows-1252 letters, and a byte it leaves free")
        << QByteArray("A\xf1o \x80\x81") << "«A\u00f1o \u20ac\\x81»";
    QTest::newRow("a long text is cut") << QByteArray(300, 'a') << "«" + QString(200, u'a') + "…»";
}

void TestNetworkLine::serversWords()
{
    QFETCH(QByteArray, said);
    QFETCH(QString, shown);

    const QString text = NetworkMessages::closedAtOpening(nameOf("rfc2217://banco:2217"), said);
    QVERIFY2(text.startsWith("No se pudo abrir el puerto rfc2217://banco:2217.\nEl servidor banco:2217 "),
             qPrintable(text));
    QVERIFY2(text.contains(shown), qPrintable(text));
}

// The skip that a test against ser2net takes when it cannot run, in the words of what to do.
#define REQUIRE_SER2NET()                                                                          \
    do {                                                                                           \
        if (Ser2netServer::program().isEmpty())                                                    \
            QSKIP("ser2net is not installed: scripts/install-deps.sh installs it");                \
        if (qEnvironmentVariableIsEmpty("RECEPCION_SIMULATOR"))                                    \
            QSKIP("RECEPCION_SIMULATOR names no simulator; run this test through ctest");          \
    } while (false)

void TestNetworkLine::exchangeThroughSer2net_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray worked = QByteArray::fromHex("fe18");
    // 0xFF first: a lone 0xFF would take the byte after it for a Telnet command.
    const QByteArray withFF = QByteArray::fromHex("fffe18ff");
    for (const char *scheme : {"socket", "rfc2217"}) {
        QTest::addRow("%s, FE 18 and its reply", scheme) << scheme << worked << QByteArray("AB");
        QTest::addRow("%s, every byte value, FF in the request", scheme)
            << scheme << withFF << allBytes();
    }
}

void TestNetworkLine::exchangeThroughSer2net()
{
    REQUIRE_SER2NET();
    QFETCH(QString, scheme);
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Simulator device;
    const QString pty = device.start(dir, {"--request", hexOf(request), "--reply", hexOf(reply)});
    QVERIFY2(!pty.isEmpty(), "the simulator named its line");
    Ser2netServer server;
    QVERIFY2(server.start(pty), qPrintable(server.errorString()));
    const quint16 port = scheme == "socket" ? server.rawPort() : server.telnetPort();

    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    QSignalSpy lost(&line, &NetworkLine::lineFailed);
    line.open(nameOf(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port)), LineSettings());
    QTRY_VERIFY2_WITH_TIMEOUT(opened.count() + failed.count() > 0, "the line opened or was refused", 10000);
    QVERIFY2(line.isOpen(), qPrintable(failed.value(0).value(0).toString()));

    QVERIFY(line.output(request));
    QCOMPARE(hexOf(inputOf(line, reply.size())), hexOf(reply));
    // The device read the request and nothing else: no Telnet byte reached it.
    QCOMPARE(hexOf(device.received()), hexOf(request));
    QCOMPARE(lost.count(), 0);
    QCOMPARE(line.takeLostCount(), 0);
}

void TestNetworkLine::settingsReachTheDevice_data()
{
    QTest::addColumn<bool>("atOpening");
    QTest::newRow("asked at the opening") << true;
    QTest::newRow("changed on the open line") << false;
}

void TestNetworkLine::settingsReachTheDevice()
{
    REQUIRE_SER2NET();
    QFETCH(bool, atOpening);

    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    Ser2netServer server;
    QVERIFY2(server.start(device.path()), qPrintable(server.errorString()));

    LineSettings faster;
    faster.baudRate = 19200;
    faster.stopBits = QSerialPort::TwoStop;
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    QSignalSpy refused(&line, &NetworkLine::settingRefused);
    line.open(nameOf(QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.telnetPort())),
              atOpening ? faster : LineSettings());
    QTRY_VERIFY2_WITH_TIMEOUT(opened.count() + failed.count() > 0, "the line opened or was refused", 10000);
    QVERIFY2(line.isOpen(), qPrintable(failed.value(0).value(0).toString()));
    const auto runs = [&device](speed_t speed, bool twoStops) {
        const termios line = device.lineSettings();
        return cfgetospeed(&line) == speed && bool(line.c_cflag & CSTOPB) == twoStops;
    };
    if (!atOpening) {
        // The server set the line to its own settings at the connection: 9600 8N1.
        QVERIFY2(runs(B9600, false), "the server set the line to 9600 8N1");
        line.applySettings(faster);
    }
    QTRY_VERIFY2_WITH_TIMEOUT(runs(B19200, true),
                              "the device's line ran at 19200 bit/s with 2 stop bits", 10000);
    QCOMPARE(refused.count(), 0);
    QVERIFY(line.isOpen());
}

void TestNetworkLine::refusedThroughSer2net_data()
{
    QTest::addColumn<QString>("scheme");
    // Which port of the server: "telnet", "raw", or "none" for one where nothing listens.
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("deviceThere");
    // Parts of the message, %1 standing for the port's number.
    QTest::addColumn<QStringList>("message");

    QTest::newRow("rfc2217 to the raw port")
        << "rfc2217" << "raw" << true
        << QStringList{"No se pudo abrir el puerto rfc2217://127.0.0.1:%1.", "escriba socket://127.0.0.1:%1"};
    QTest::newRow("socket to the Telnet port")
        << "socket" << "telnet" << true
        << QStringList{"No se pudo abrir el puerto socket://127.0.0.1:%1.", "escriba rfc2217://127.0.0.1:%1."};
    QTest::newRow("rfc2217, no device behind the server")
        << "rfc2217" << "telnet" << false
        << QStringList{"No se pudo abrir el puerto rfc2217://127.0.0.1:%1.",
                       "cerró la conexión tras responder: «Device open failure: Value or file not found»"};
    QTest::newRow("socket, no device behind the server")
        << "socket" << "raw" << false
        << QStringList{"No se pudo abrir el puerto socket://127.0.0.1:%1.",
                       "cerró la conexión tras responder: «Device open failure: Value or file not found»"};
    for (const char *scheme : {"socket", "rfc2217"}) {
        QTest::addRow("%s, nothing listening", scheme)
            << scheme << "none" << true
            << QStringList{QStringLiteral("No se pudo abrir el puerto %1://127.0.0.1:%2.").arg(scheme, "%1"),
                           "El servidor 127.0.0.1:%1 no acepta conexiones",
                           "Connection refused"};
    }
}

void TestNetworkLine::refusedThroughSer2net()
{
    REQUIRE_SER2NET();
    QFETCH(QString, scheme);
    QFETCH(QString, port);
    QFETCH(bool, deviceThere);
    QFETCH(QStringList, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    Ser2netServer server;
    quint16 number = 0;
    if (port == "none") {
        QTcpServer vacant;
        QVERIFY(vacant.listen(QHostAddress::LocalHost, 0));
        number = vacant.serverPort();
    } else {
        QVERIFY2(server.start(deviceThere ? device.path() : dir.filePath("absent")),
                 qPrintable(server.errorString()));
        number = port == "raw" ? server.rawPort() : server.telnetPort();
    }

    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    QSignalSpy lost(&line, &NetworkLine::lineFailed);
    QSignalSpy received(&line, &NetworkLine::received);
    line.open(nameOf(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(number)), LineSettings());
    QTRY_VERIFY2_WITH_TIMEOUT(failed.count() + lost.count() > 0, "the line was refused", 10000);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(lost.count(), 0);
    QCOMPARE(failed.count(), 1);
    const QString text = failed.value(0).value(0).toString();
    for (const QString &part : message)
        QVERIFY2(text.contains(QString(part).replace("%1", QString::number(number))), qPrintable(text));
    // What the server said is in the message and never among the device's bytes.
    QCOMPARE(received.count(), 0);
    QCOMPARE(hexOf(line.input()), QString());
    QVERIFY(!line.isOpen());
}

void TestNetworkLine::deviceGoesAwayMidRun_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("socket") << "socket";
    QTest::newRow("rfc2217") << "rfc2217";
}

void TestNetworkLine::deviceGoesAwayMidRun()
{
    REQUIRE_SER2NET();
    QFETCH(QString, scheme);

    PtyDevice device;
    QVERIFY2(device.isValid(), qPrintable(device.errorString()));
    device.setReply("AB");
    Ser2netServer server;
    QVERIFY2(server.start(device.path()), qPrintable(server.errorString()));
    const quint16 port = scheme == "socket" ? server.rawPort() : server.telnetPort();

    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy lost(&line, &NetworkLine::lineFailed);
    line.open(nameOf(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port)), LineSettings());
    QVERIFY2(opened.wait(10000), "the line opened");
    QVERIFY(line.output(QByteArray::fromHex("fe18")));
    QCOMPARE(inputOf(line, 2), QByteArray("AB"));

    device.hangUp();
    QTRY_VERIFY2_WITH_TIMEOUT(!lost.isEmpty(), "the line was lost", 10000);
    QCOMPARE(lost.count(), 1);
    const QString text = lost.value(0).value(0).toString();
    QVERIFY2(text.contains(QStringLiteral("Se perdió la comunicación con el puerto %1://127.0.0.1:%2")
                               .arg(scheme).arg(port)),
             qPrintable(text));
    QVERIFY(!line.isOpen());
    QVERIFY(!line.output(QByteArray::fromHex("fe18")));
}

void TestNetworkLine::connectionUnanswered()
{
    FullListener silent;
    if (silent.port() == 0)
        QSKIP(qPrintable(silent.errorString()));
    const QString name = QStringLiteral("socket://127.0.0.1:%1").arg(silent.port());
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    QElapsedTimer waited;
    waited.start();
    line.open(nameOf(name), LineSettings());
    // Well above the line's own bound, which is what must end the wait.
    QTRY_VERIFY2_WITH_TIMEOUT(opened.count() + failed.count() > 0,
                              "the line gave up on the connection or opened", 20000);
    // The message says that the server did not answer in 5 s: not sooner.
    QVERIFY2(waited.elapsed() >= 5000, qPrintable(QString::number(waited.elapsed())));
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 1);
    const QString text = failed.value(0).value(0).toString();
    for (const QString &part : {"No se pudo abrir el puerto " + name + '.',
                                QStringLiteral("El servidor 127.0.0.1:%1 no respondió a la conexión en 5 s")
                                    .arg(silent.port())})
        QVERIFY2(text.contains(part), qPrintable(text));
    QVERIFY(!line.isOpen());
}

QTEST_GUILESS_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
