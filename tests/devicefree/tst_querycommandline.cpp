// The query's command line: what each option sets, and every bad value refused with a sentence
// that names it, before any port is opened.
#include "query/querycommandline.h"

#include <QTest>

using namespace std::chrono_literals;

class TestQueryCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void reply_data();
    void reply();
    void flowControl_data();
    void flowControl();
    void refusals_data();
    void refusals();
};

void TestQueryCommandLine::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
}

void TestQueryCommandLine::defaults()
{
    const QueryCommandLine line({"recepcion-serial", "--consultar"});
    QCOMPARE(line.request(), QueryCommandLine::Request::Run);
    const QuerySettings &settings = line.settings();
    QCOMPARE(settings.port.number, 1);
    QCOMPARE(settings.line, LineSettings());
    QCOMPARE(settings.wait, 2000ms);
    QCOMPARE(settings.longest, 2000ms);
    QCOMPARE(settings.pause, std::nullopt);
    QCOMPARE(settings.bytes, qsizetype(0));
    QCOMPARE(settings.times, 1);
    QCOMPARE(settings.interval, 0ms);
    QCOMPARE(settings.json, false);
}

void TestQueryCommandLine::reply_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("longestMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("bytes");

    QTest::newRow("the wait alone leaves the reply's longest time")
        << QStringList{"--espera", "300"} << 300 << 2000 << -1 << 0;
    QTest::newRow("the longest time alone leaves the wait")
        << QStringList{"--duracion", "9000"} << 2000 << 9000 << -1 << 0;
    QTest::newRow("a pause and a count")
        << QStringList{"--pausa", "50", "--bytes", "2"} << 2000 << 2000 << 50 << 2;
    QTest::newRow("the largest count, the buffer's size")
        << QStringList{"--bytes", "65536"} << 2000 << 2000 << -1 << 65536;
    QTest::newRow("the last of a repeated option, blanks around it")
        << QStringList{"--bytes", "3", "--bytes", " 4 ", "--duracion=1"} << 2000 << 1 << -1 << 4;
}

void TestQueryCommandLine::reply()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, pauseMs);
    const QueryCommandLine line(QStringList{"recepcion-serial", "--consultar"} + arguments);
    QVERIFY2(line.request() == QueryCommandLine::Request::Run, qPrintable(line.refusal()));
    const QuerySettings &settings = line.settings();
    QTEST(int(settings.wait.count()), "waitMs");
    QTEST(int(settings.longest.count()), "longestMs");
    QCOMPARE(settings.pause ? int(settings.pause->count()) : -1, pauseMs);
    QTEST(int(settings.bytes), "bytes");
}

void TestQueryCommandLine::flowControl_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QSerialPort::FlowControl>("flow");

    QTest::newRow("none") << "ninguno" << QSerialPort::NoFlowControl;
    QTest::newRow("RTS/CTS") << "rts-cts" << QSerialPort::HardwareControl;
    QTest::newRow("XON/XOFF, capitals and blanks") << " XON-XOFF " << QSerialPort::SoftwareControl;
}

void TestQueryCommandLine::flowControl()
{
    QFETCH(QString, value);
    QFETCH(QSerialPort::FlowControl, flow);
    const QueryCommandLine line({"recepcion-serial", "--consultar", "--flujo", value});
    QVERIFY2(line.request() == QueryCommandLine::Request::Run, qPrintable(line.refusal()));
    LineSettings expected;
    expected.flowControl = flow;
    QCOMPARE(line.settings().line, expected);
}

void TestQueryCommandLine::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saying");

    QTest::newRow("wait of 0 ms") << QStringList{"--espera", "0"} << "«0» no es una espera";
    QTest::newRow("longest time of 0 ms") << QStringList{"--duracion", "0"} << "«0» no es una duración";
    QTest::newRow("longest time in seconds") << QStringList{"--duracion", "2s"} << "«2s» no es una duración";
    QTest::newRow("pause of 0 ms") << QStringList{"--pausa", "0"} << "«0» no es una pausa";
    QTest::newRow("negative pause") << QStringList{"--pausa", "-5"} << "«-5» no es una pausa";
    QTest::newRow("no bytes") << QStringList{"--bytes", "0"} << "«0» no es un número de bytes";
    QTest::newRow("more bytes than the buffer holds")
        << QStringList{"--bytes", "65537"} << "un número entero de 1 a 65536";
    QTest::newRow("ten digits") << QStringList{"--bytes", "1234567890"} << "«1234567890» no es un número de bytes";
    QTest::newRow("a value missing") << QStringList{"--pausa"} << "pausa";
    QTest::newRow("half a flow control") << QStringList{"--flujo", "rts"}
                                         << "«rts» no es un control de flujo. Elija «ninguno», "
                                            "«rts-cts» o «xon-xoff».";
}

void TestQueryCommandLine::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saying);
    const QueryCommandLine line(QStringList{"recepcion-serial", "--consultar"} + arguments);
    QCOMPARE(line.request(), QueryCommandLine::Request::Refuse);
    const QString refusal = line.refusal();
    QVERIFY2(refusal.contains(saying) && refusal.endsWith("--consultar --help» para ver las opciones.\n")
                 && refusal.count(u'\n') == 1,
             qPrintable(refusal));
}

QTEST_GUILESS_MAIN(TestQueryCommandLine)
#include "tst_querycommandline.moc"
