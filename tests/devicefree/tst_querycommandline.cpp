// The query's command line: what each option sets, and every bad value refused with a sentence
// that names it, before any port is opened.
#include "query/querycommandline.h"

#include <QTest>

using namespace std::chrono_literals;

// Builds a QueryCommandLine from lists of arguments and checks what comes out, without opening a
// port. Rows that should be accepted give the request Run and are compared through settings();
// rows that should be refused give Refuse and are compared through refusal(). Each test puts the
// program's name and --consultar first, as the real command line would, and adds only the options
// under test. The data slots hold the cases, and the slots they are named after run once for each
// row.
class TestQueryCommandLine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void defaults();
    void reply_data();
    void reply();
    void format_data();
    void format();
    void request_data();
    void request();
    void flowControl_data();
    void flowControl();
    void refusals_data();
    void refusals();
};

void TestQueryCommandLine::initTestCase()
{
    // Qt Test calls initTestCase() once before the other slots, so the name is in place before any
    // command line is built.
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
}

void TestQueryCommandLine::defaults()
{
    // With no option but the mode itself, every value compared below is a default.
    const QueryCommandLine line({"recepcion-serial", "--consultar"});
    QCOMPARE(line.request(), QueryCommandLine::Request::Run);
    const QuerySettings &settings = line.settings();
    QCOMPARE(settings.port.number, 1);
    QCOMPARE(settings.line, LineSettings());
    QCOMPARE(settings.wait, 2000ms);
    // The wait and the longest time are equal by default but are two settings. The first two rows
    // of reply_data() change one and expect the other to stay at 2000.
    QCOMPARE(settings.longest, 2000ms);
    // No pause asked for is an empty optional, not a pause of zero; zero is refused when typed.
    // For the count of bytes below, 0 itself means that none was given.
    QCOMPARE(settings.pause, std::nullopt);
    QCOMPARE(settings.bytes, qsizetype(0));
    QCOMPARE(settings.times, 1);
    QCOMPARE(settings.interval, 0ms);
    QCOMPARE(settings.format->name, QLatin1String("lineas"));
    QCOMPARE(settings.request, QByteArray("\xFE\x18", 2));
}

void TestQueryCommandLine::reply_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("waitMs");
    QTest::addColumn<int>("longestMs");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<int>("bytes");

    // In the pauseMs column -1 stands for no pause asked for. The other columns hold the default
    // where the row does not give the option: 2000, 2000 and 0.
    QTest::newRow("the wait alone leaves the reply's longest time")
        << QStringList{"--espera", "300"} << 300 << 2000 << -1 << 0;
    QTest::newRow("the longest time alone leaves the wait")
        << QStringList{"--duracion", "9000"} << 2000 << 9000 << -1 << 0;
    QTest::newRow("a pause and a count")
        << QStringList{"--pausa", "50", "--bytes", "2"} << 2000 << 2000 << 50 << 2;
    QTest::newRow("the largest count, the buffer's size")
        << QStringList{"--bytes", "65536"} << 2000 << 2000 << -1 << 65536;
    // 2147483647 is the greatest value of a signed 32-bit number and must pass unchanged. The
    // pause has ten digits too, so a limit on the number of digits alone would not do.
    QTest::newRow("the greatest wait, a pause from a billion up")
        << QStringList{"--espera", "2147483647", "--pausa", "1000000000"} << 2147483647 << 2000
        << 1000000000 << 0;
    // Of the two counts the last wins, so the result is 4 and not 3, with its blanks dropped. The
    // row also covers a value joined to its option by an equals sign.
    QTest::newRow("the last of a repeated option, blanks around it")
        << QStringList{"--bytes", "3", "--bytes", " 4 ", "--duracion=1"} << 2000 << 1 << -1 << 4;
}

void TestQueryCommandLine::reply()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, pauseMs);
    const QueryCommandLine line(QStringList{"recepcion-serial", "--consultar"} + arguments);
    // The request is checked before the settings are read, and a row that fails here prints the
    // refusal that explains it.
    QVERIFY2(line.request() == QueryCommandLine::Request::Run, qPrintable(line.refusal()));
    const QuerySettings &settings = line.settings();
    QTEST(int(settings.wait.count()), "waitMs");
    QTEST(int(settings.longest.count()), "longestMs");
    // An empty optional is turned into the table's -1, so that a pause missing by mistake differs
    // from any pause given.
    QCOMPARE(settings.pause ? int(settings.pause->count()) : -1, pauseMs);
    QTEST(int(settings.bytes), "bytes");
}

void TestQueryCommandLine::format_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("format");

    QTest::newRow("CSV") << QStringList{"--formato", "csv"} << "csv";
    QTest::newRow("JSON, in capitals") << QStringList{"--formato=JSON"} << "json";
    QTest::newRow("--json") << QStringList{"--json"} << "json";
    // Both options name the same format, so they agree and the line is taken. With a different
    // format beside --json it is refused, as a row of refusals_data() shows.
    QTest::newRow("--json and the format it stands for") << QStringList{"--formato", "json", "--json"} << "json";
    // Repeating --formato is no conflict: the last value counts, as with --bytes above.
    QTest::newRow("the last of two formats") << QStringList{"--formato", "csv", "--formato", "lineas"} << "lineas";
}

void TestQueryCommandLine::format()
{
    QFETCH(QStringList, arguments);
    const QueryCommandLine line(QStringList{"recepcion-serial", "--consultar"} + arguments);
    QVERIFY2(line.request() == QueryCommandLine::Request::Run, qPrintable(line.refusal()));
    QTEST(QString(line.settings().format->name), "format");
}

void TestQueryCommandLine::request_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("request");

    QTest::newRow("bytes apart") << "FE 18" << QByteArray("\xFE\x18", 2);
    QTest::newRow("bytes together") << "FE18" << QByteArray("\xFE\x18", 2);
    QTest::newRow("one byte, lower case") << "0a" << QByteArray("\x0A");
    // The groups give one, two and one bytes: 00, then 01 02, then 03. The expected array needs
    // its length of 4, because without it the constructor would stop at the leading NUL and give
    // an empty array.
    QTest::newRow("a NUL, groups of either size, tabs and blanks around")
        << "\t 00 0102\t03 " << QByteArray("\x00\x01\x02\x03", 4);
    // 64 bytes are written as 128 hexadecimal digits with no blank between them. This is the
    // greatest length taken; 65 bytes are refused below.
    QTest::newRow("the longest, 64 bytes") << QString::fromLatin1(QByteArray(64, '\xA5').toHex())
                                           << QByteArray(64, '\xA5');
}

void TestQueryCommandLine::request()
{
    QFETCH(QString, value);
    const QueryCommandLine line({"recepcion-serial", "--consultar", "--peticion", value});
    QVERIFY2(line.request() == QueryCommandLine::Request::Run, qPrintable(line.refusal()));
    QTEST(line.settings().request, "request");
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
    // The whole LineSettings is compared and not just its flow control, so the option must leave
    // the speed and the other line settings at their defaults.
    LineSettings expected;
    expected.flowControl = flow;
    QCOMPARE(line.settings().line, expected);
}

void TestQueryCommandLine::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saying");

    // Each row gives a piece of the sentence that must appear in the refusal. refusals() checks
    // the ending, which is common to them all.
    QTest::newRow("wait of 0 ms") << QStringList{"--espera", "0"} << "«0» no es una espera";
    QTest::newRow("longest time of 0 ms") << QStringList{"--duracion", "0"} << "«0» no es una duración";
    QTest::newRow("longest time in seconds") << QStringList{"--duracion", "2s"} << "«2s» no es una duración";
    QTest::newRow("pause of 0 ms") << QStringList{"--pausa", "0"} << "«0» no es una pausa";
    QTest::newRow("negative pause") << QStringList{"--pausa", "-5"} << "«-5» no es una pausa";
    QTest::newRow("no bytes") << QStringList{"--bytes", "0"} << "«0» no es un número de bytes";
    // One more than the 65536 that reply_data() accepts, so the two rows together fix the limit.
    QTest::newRow("more bytes than the buffer holds")
        << QStringList{"--bytes", "65537"} << "un número entero de 1 a 65536";
    // This value fits in a 32-bit number, so it is the option's own limit that refuses it and not
    // an overflow.
    QTest::newRow("ten digits") << QStringList{"--bytes", "1234567890"} << "«1234567890» no es un número de bytes";
    // Past the greatest whole number an option holds, however long, the refusal names it.
    QTest::newRow("a wait past the greatest")
        << QStringList{"--espera", "2147483648"} << "«2147483648» no es una espera. Escriba los "
                                                    "milisegundos que se espera la respuesta, un "
                                                    "número entero de 1 a 2147483647,";
    // Twenty nines are too many even for an unsigned 64-bit number, so the limit must hold also
    // where the conversion itself fails.
    QTest::newRow("a longest time of twenty digits")
        << QStringList{"--duracion", "99999999999999999999"} << "un número entero de 1 a 2147483647,";
    QTest::newRow("a pause past the greatest")
        << QStringList{"--pausa", "2147483648"} << "un número entero de 1 a 2147483647,";
    QTest::newRow("times past the greatest")
        << QStringList{"--veces", "2147483648"} << "un número entero de 1 a 2147483647,";
    // The interval's range starts at 0, which is also its default, while the waits, the pause and
    // the number of times start at 1.
    QTest::newRow("an interval past the greatest")
        << QStringList{"--intervalo", "2147483648"} << "un número entero de 0 a 2147483647,";
    QTest::newRow("a value missing") << QStringList{"--pausa"} << "pausa";
    QTest::newRow("no such format")
        << QStringList{"--formato", "xml"} << "«xml» no es un formato. Elija «lineas», «json» o «csv».";
    // Two formats asked for: neither is the one the script reads.
    QTest::newRow("--json with another format")
        << QStringList{"--json", "--formato", "csv"} << "--json pide el formato json, y --formato el formato csv";
    QTest::newRow("no format named") << QStringList{"--formato"} << "formato";
    QTest::newRow("a request of half a byte")
        << QStringList{"--peticion", "FE 1"} << "«FE 1» no es una petición";
    // Without its blank this would be FE18, two whole bytes. It is refused because each group must
    // hold whole bytes by itself, so blanks cannot simply be removed before the digits are read.
    QTest::newRow("a request split inside a byte")
        << QStringList{"--peticion", "F E18"} << "«F E18» no es una petición";
    QTest::newRow("a request not in hexadecimal")
        << QStringList{"--peticion", "0xFE"} << "«0xFE» no es una petición";
    // The value is there but holds only a blank, which leaves no byte to send; the message then
    // gives the length allowed.
    QTest::newRow("an empty request") << QStringList{"--peticion", " "} << "de 1 a 64 bytes";
    // 130 digits make 65 bytes, one more than the longest request.
    QTest::newRow("a request of 65 bytes")
        << QStringList{"--peticion", QString(130, u'0')} << "no es una petición";
    QTest::newRow("half a flow control") << QStringList{"--flujo", "rts"}
                                         << "«rts» no es un control de flujo. Elija «ninguno», "
                                            "«rts-cts» o «xon-xoff».";
    // A value is quoted as typed, also one that looks like a place for a number in the sentence.
    QTest::newRow("a request typed as %1")
        << QStringList{"--peticion", "%1"} << "«%1» no es una petición. Escriba de 1 a 64 bytes";
    // This sentence also contains a number, 65536. If the typed text were put in first and the
    // number by a second call to QString::arg(), the typed %1 would be taken for the number's
    // place and the quote would read «65536».
    QTest::newRow("a count typed as %1")
        << QStringList{"--bytes", "%1"} << "«%1» no es un número de bytes. Escriba cuántos bytes "
                                           "tiene la respuesta, un número entero de 1 a 65536,";
    QTest::newRow("a port typed as %1") << QStringList{"--puerto", "%1"} << "«%1»";
    QTest::newRow("a speed typed as %1") << QStringList{"--velocidad", "%1"} << "«%1»";
    QTest::newRow("a parity typed as %2") << QStringList{"--paridad", "%2"} << "«%2»";
    QTest::newRow("a format typed as %1") << QStringList{"--formato", "%1"} << "«%1» no es un formato";
    QTest::newRow("an argument typed as %1") << QStringList{"%1"} << "«%1»";
    // A network line's name that is not one says what is wrong with it, not that it is no
    // device; a raw line takes no setting, wherever its option stands.
    QTest::newRow("a network line without its port")
        << QStringList{"--puerto", "rfc2217://127.0.0.1"}
        << "«rfc2217://127.0.0.1» no nombra ninguna línea de red: le falta el puerto TCP";
    // The speed is read before the port is known to be a raw line, so whether they go together can
    // only be judged once both options are in.
    QTest::newRow("a speed before a socket:// line")
        << QStringList{"--velocidad", "19200", "--puerto", "socket://[::1]:4001"}
        << "El puerto socket://[::1]:4001 no acepta la velocidad de 19200 bit/s";
    // The advice keeps the host and the port as typed and changes only the scheme, to one that
    // does take line settings.
    QTest::newRow("a stop bit on a socket:// line")
        << QStringList{"--puerto", "socket://h:4001", "--parada", "1"}
        << "Quite --parada, o escriba rfc2217://h:4001";
}

void TestQueryCommandLine::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saying);
    const QueryCommandLine line(QStringList{"recepcion-serial", "--consultar"} + arguments);
    QCOMPARE(line.request(), QueryCommandLine::Request::Refuse);
    const QString refusal = line.refusal();
    // The refusal must end in the hint to the help, whose last character is a line break. Exactly
    // one break in all therefore means that the whole refusal is a single line.
    QVERIFY2(refusal.contains(saying) && refusal.endsWith("--consultar --help» para ver las opciones.\n")
                 && refusal.count(u'\n') == 1,
             qPrintable(refusal));
}

QTEST_GUILESS_MAIN(TestQueryCommandLine)
#include "tst_querycommandline.moc"
