// The Windows build's network line against a ser2net on Linux that serves the simulated device
// (test_wine_networkline.sh starts both and names them on the command line): the exchange over
// both schemes with every byte value, 0xFF sent, 19200 bit/s with 2 stop bits set over
// RFC 2217 as the device's own line shows it, and a device that goes away mid-run. Then a scripted
// server of the test's own that hangs up at once, with or without saying why, while the line is
// being opened.
#include "link/linename.h"
#include "link/networkline.h"
#include "scriptedserver.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <cstdio>

namespace {

struct Served
{
    quint16 telnet = 0;
    quint16 raw = 0;
    // A raw port whose device goes away after its first reply.
    quint16 leaving = 0;
    // The simulator's log, with its "rx:" and "settings:" lines.
    QString deviceLog;
};

Served served;

QByteArray everyByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes.append(char(b));
    return bytes;
}

QString deviceLog()
{
    QFile log(served.deviceLog);
    return log.open(QIODevice::ReadOnly) ? QString::fromLatin1(log.readAll()) : QString();
}

// "rx:" bytes that the device logged, in order.
QByteArray deviceReceived()
{
    QByteArray bytes;
    for (const QString &line : deviceLog().split(u'\n')) {
        if (line.startsWith(QLatin1String("rx: ")))
            bytes += QByteArray::fromHex(line.mid(4).toLatin1());
    }
    return bytes;
}

// ser2net lets the device go a moment after a connection ends, and a connection that comes
// sooner is told "Port's device already in use" and closed. Letting go leaves the pseudo-
// terminal at speed 0, which the simulator logs; so does the pseudo-terminal before any
// connection.
bool deviceFree()
{
    const QStringList lines = deviceLog().split(u'\n').filter(QLatin1String("settings: "));
    return !lines.isEmpty() && lines.last().startsWith(QLatin1String("settings: 0 "));
}

} // namespace

class TestRemoteLine : public QObject
{
    Q_OBJECT

private slots:
    void exchange_data();
    void exchange();
    void settingsReachTheDevice();
    void deviceGoesAwayMidRun();
    void serverHangsUpAtOpening_data();
    void serverHangsUpAtOpening();

private:
    bool open(NetworkLine &line, const QString &scheme, const LineSettings &settings);
};

bool TestRemoteLine::open(NetworkLine &line, const QString &scheme, const LineSettings &settings)
{
    QDeadlineTimer deadline(10000);
    while (!deviceFree() && !deadline.hasExpired())
        QTest::qWait(20);
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    const quint16 port = scheme == QLatin1String("socket") ? served.raw : served.telnet;
    line.open(*LineName::parse(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(port)).name, settings);
    deadline.setRemainingTime(10000);
    while (opened.isEmpty() && failed.isEmpty() && !deadline.hasExpired())
        opened.wait(100);
    if (!failed.isEmpty())
        qWarning("%s", qPrintable(failed.value(0).value(0).toString()));
    return line.isOpen();
}

void TestRemoteLine::exchange_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::newRow("socket") << "socket";
    QTest::newRow("rfc2217") << "rfc2217";
}

void TestRemoteLine::exchange()
{
    QFETCH(QString, scheme);
    NetworkLine line;
    QVERIFY2(open(line, scheme, LineSettings()), "the line opened");
    const QByteArray before = deviceReceived();

    // The simulator answers FE 18 with every byte value; 0xFF then goes on its own.
    QVERIFY(line.output(QByteArray::fromHex("fe18")));
    QByteArray reply;
    QTRY_VERIFY2_WITH_TIMEOUT((reply += line.input()).size() >= 256, "the whole reply came", 10000);
    QCOMPARE(reply.toHex(' '), everyByte().toHex(' '));
    QVERIFY(line.output(QByteArray::fromHex("ff")));
    const QByteArray sent = before + QByteArray::fromHex("fe18ff");
    QTRY_VERIFY2_WITH_TIMEOUT(deviceReceived().size() >= sent.size(), "the device read FE 18 and FF", 10000);
    QCOMPARE(deviceReceived().toHex(' '), sent.toHex(' '));
    QCOMPARE(line.takeLostCount(), 0);
}

void TestRemoteLine::settingsReachTheDevice()
{
    LineSettings faster;
    faster.baudRate = 19200;
    faster.stopBits = QSerialPort::TwoStop;
    NetworkLine line;
    QSignalSpy refused(&line, &NetworkLine::settingRefused);
    QVERIFY2(open(line, QStringLiteral("rfc2217"), faster), "the line opened at 19200 8N2");
    // The simulator logs its line's settings whenever they change.
    QTRY_VERIFY2_WITH_TIMEOUT(deviceLog().contains(QLatin1String("settings: 19200 8N2\n")),
                              "the device's line ran at 19200 bit/s with 2 stop bits", 10000);
    QCOMPARE(refused.count(), 0);
}

void TestRemoteLine::deviceGoesAwayMidRun()
{
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy lost(&line, &NetworkLine::lineFailed);
    line.open(*LineName::parse(QStringLiteral("socket://127.0.0.1:%1").arg(served.leaving)).name,
              LineSettings());
    QVERIFY2(opened.wait(10000), "the line opened");
    QVERIFY(line.output(QByteArray::fromHex("fe18")));
    QByteArray reply;
    QTRY_VERIFY2_WITH_TIMEOUT((reply += line.input()).size() >= 2, "the reply came", 10000);
    QCOMPARE(reply, QByteArray("AB"));
    // The device goes away just after its reply: the loss may come while the reply is read.
    QTRY_VERIFY2_WITH_TIMEOUT(!lost.isEmpty(), "the line was lost once the device went away", 10000);
    QCOMPARE(lost.count(), 1);
    QVERIFY2(lost.value(0).value(0).toString().contains(
                 QStringLiteral("Se perdió la comunicación con el puerto socket://127.0.0.1:%1").arg(served.leaving)),
             qPrintable(lost.value(0).value(0).toString()));
}

void TestRemoteLine::serverHangsUpAtOpening_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<ScriptedServer::Kind>("server");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QString>("message");

    const QString silent = QStringLiteral("cerró la conexión sin decir por qué");
    const QString busy = QStringLiteral("cerró la conexión tras responder: «Port already in use»");
    QTest::newRow("rfc2217, silent") << "rfc2217" << ScriptedServer::Kind::Telnet << QByteArray() << silent;
    QTest::newRow("rfc2217, busy")
        << "rfc2217" << ScriptedServer::Kind::Telnet << QByteArray("Port already in use\r\n") << busy;
    QTest::newRow("socket, silent") << "socket" << ScriptedServer::Kind::Raw << QByteArray() << silent;
    QTest::newRow("socket, busy")
        << "socket" << ScriptedServer::Kind::Raw << QByteArray("Port already in use\r\n") << busy;
}

void TestRemoteLine::serverHangsUpAtOpening()
{
    QFETCH(QString, scheme);
    QFETCH(ScriptedServer::Kind, server);
    QFETCH(QByteArray, said);
    QFETCH(QString, message);

    ScriptedServer peer(server);
    peer.refuse(said);
    QVERIFY(peer.listen());
    NetworkLine line;
    QSignalSpy opened(&line, &NetworkLine::opened);
    QSignalSpy failed(&line, &NetworkLine::openFailed);
    line.open(*LineName::parse(QStringLiteral("%1://127.0.0.1:%2").arg(scheme).arg(peer.port())).name,
              LineSettings());
    QTRY_VERIFY2_WITH_TIMEOUT(!failed.isEmpty(), "the line was refused", 10000);
    QCOMPARE(opened.count(), 0);
    QCOMPARE(failed.count(), 1);
    const QString text = failed.value(0).value(0).toString();
    QVERIFY2(text.contains(message), qPrintable(text));
    QCOMPARE(line.inBufferCount(), 0);
}

// The server's ports and the device's log come first on the command line:
// tst_remoteline TELNET-PORT RAW-PORT LEAVING-PORT DEVICE-LOG [Qt Test's options...]
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    if (arguments.size() < 5) {
        std::fprintf(stderr, "usage: tst_remoteline TELNET-PORT RAW-PORT LEAVING-PORT DEVICE-LOG [test options]\n");
        return 2;
    }
    served.telnet = quint16(arguments.at(1).toUInt());
    served.raw = quint16(arguments.at(2).toUInt());
    served.leaving = quint16(arguments.at(3).toUInt());
    served.deviceLog = arguments.at(4);
    arguments.remove(1, 4);
    TestRemoteLine test;
    return QTest::qExec(&test, arguments);
}

#include "tst_remoteline.moc"
