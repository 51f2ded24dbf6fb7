// A line across the network against a small scripted server on 127.0.0.1: it opens a socket://
// line at once and an rfc2217:// line once the server has taken its settings, refuses in the
// user's words what the server did not take, and carries every byte value both ways.
#include "link/linename.h"
#include "link/networkline.h"
#include "link/telnetcodec.h"
#include "testbytes.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

constexpr quint8 kComPort = 44;

// A server that plays the device's side: it gives back every byte of the device's it is sent
// (a device that echoes), and as a Telnet server it greets as ser2net does and answers each
// setting with the value asked, unless told to answer another, or none.
class ScriptedServer : public QObject
{
public:
    enum class Kind { Telnet, Raw };

    explicit ScriptedServer(Kind kind)
        : m_kind(kind)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_peer = m_server.nextPendingConnection();
            connect(m_peer, &QTcpSocket::readyRead, this, [this] { serve(); });
            if (m_kind == Kind::Telnet) {
                // What ser2net says at a connection.
                m_peer->write(QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c")
                              + TelnetCodec::subnegotiation(kComPort, QByteArray::fromHex("6b00")));
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // The answer to a setting, by the client's command and value in hexadecimal ("0208");
    // an empty answer is none at all.
    void answer(const QByteArray &askedHex, const QByteArray &answerHex)
    {
        m_answers.insert(QByteArray::fromHex(askedHex), QByteArray::fromHex(answerHex));
    }
    QByteArray deviceBytes() const { return m_device; }
    void hangUp() { m_peer->disconnectFromHost(); }

private:
    void serve()
    {
        const QByteArray bytes = m_peer->readAll();
        if (m_kind == Kind::Raw) {
            m_device += bytes;
            m_peer->write(bytes);
            return;
        }
        const TelnetCodec::Decoded decoded = m_codec.decode(bytes);
        m_device += decoded.data;
        m_peer->write(TelnetCodec::escaped(decoded.data));
        for (const TelnetCodec::Event &event : decoded.events) {
            if (event.kind != TelnetCodec::Event::Kind::Subnegotiation || event.option != kComPort
                || event.value.isEmpty())
                continue;
            const QByteArray value = m_answers.value(event.value, event.value.mid(1));
            if (!value.isEmpty() || !m_answers.contains(event.value))
                m_peer->write(TelnetCodec::subnegotiation(kComPort, char(event.value.at(0) + 100) + value));
        }
    }

    Kind m_kind;
    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    TelnetCodec m_codec;
    QHash<QByteArray, QByteArray> m_answers;
    QByteArray m_device;
};

LineName nameOf(const QString &text)
{
    return *LineName::parse(text).name;
}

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
};

void TestNetworkLine::opening_data()
{
    using Kind = ScriptedServer::Kind;
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<Kind>("server");
    // A setting's answer, as ScriptedServer::answer() takes it.
    QTest::addColumn<QByteArray>("asked");
    QTest::addColumn<QByteArray>("answer");
    // A part of the message: openFailed()'s, or notice()'s when the line opens.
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
    QCOMPARE(notice.count(), message.isEmpty() ? 0 : 1);
    if (!message.isEmpty()) {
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

QTEST_GUILESS_MAIN(TestNetworkLine)
#include "tst_networkline.moc"
