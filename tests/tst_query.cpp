// The query mode as a script meets it: the built program, run with --consultar against the
// device simulator, its output, its standard error and its exit status.
#include "link/linktext.h"
#include "testbytes.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <termios.h>
#include <utility>

namespace {

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

// The Ascii line read back into bytes: \xNN is a byte, \\ a backslash, anything else one
// character of Windows-1252.
std::optional<QByteArray> unescaped(const QString &ascii)
{
    QByteArray bytes;
    for (qsizetype i = 0; i < ascii.size(); ++i) {
        if (ascii[i] == u'\\' && ascii.mid(i, 2) == QLatin1String("\\\\")) {
            bytes.append('\\');
            ++i;
        } else if (ascii[i] == u'\\' && ascii.mid(i + 1, 1) == QLatin1String("x")) {
            bool ok = false;
            bytes.append(char(ascii.mid(i + 2, 2).toUInt(&ok, 16)));
            if (!ok)
                return std::nullopt;
            i += 3;
        } else if (const std::optional<QByteArray> one = LinkText::toBytes(ascii.mid(i, 1))) {
            bytes.append(*one);
        } else {
            return std::nullopt;
        }
    }
    return bytes;
}

// The value of the line "Name: value" in text.
QString field(const QString &text, const QString &name)
{
    const QRegularExpression line(QStringLiteral("^%1: (.*)$").arg(name),
                                  QRegularExpression::MultilineOption);
    return line.match(text).captured(1);
}

// The rows of a CSV table as RFC 4180 writes them, each row its fields; nothing when a row does
// not end in CR LF or a quoted field is not closed.
std::optional<QList<QStringList>> csvRows(const QString &text)
{
    QList<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c != u'"')
                field += c;
            else if (text.mid(i + 1, 1) == QLatin1String("\""))
                field += text[++i];
            else
                quoted = false;
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row += std::exchange(field, QString());
        } else if (c == u'\r' && text.mid(i + 1, 1) == QLatin1String("\n")) {
            row += std::exchange(field, QString());
            rows += std::exchange(row, QStringList());
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            return std::nullopt;
        } else {
            field += c;
        }
    }
    if (quoted || !field.isEmpty() || !row.isEmpty())
        return std::nullopt;
    return rows;
}

// Every byte the simulated device received, from its log. The program's writes may reach the
// device as one read or as several, so the log's lines are joined.
QByteArray received(const QString &logPath)
{
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly))
        return QByteArray("no log at ") + logPath.toLocal8Bit();
    QByteArray bytes;
    for (const QByteArray &line : log.readAll().split('\n')) {
        if (line.startsWith("rx: "))
            bytes += QByteArray::fromHex(line.mid(4));
    }
    return bytes;
}

// A simulated device that ends, as a device should, with the test that started it: at its end,
// or, should the test be aborted, when its standard input, a pipe from the test, closes.
struct Simulator : QProcess
{
    ~Simulator() override
    {
        terminate();
        waitForFinished(5000);
    }
};

struct Run
{
    int status = -1;
    QString out;
    QString err;
    // The simulated device's log, when the run had one of its own.
    QString deviceLog;
};

} // namespace

class TestQuery : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void exchange_data();
    void exchange();
    void otherRequest_data();
    void otherRequest();
    void refusals_data();
    void refusals();
    void missingDevice_data();
    void missingDevice();
    void portHeldByAnotherProgram();
    void unaskedBytesBetweenExchanges();
    void replyWithoutPauseEndsAtTheWait();
    void tailsNeverJoinTheNextReply();
    void lateRepliesNeverJoinTheNextExchange();
    void piecesStayApartWhenTheQueryIsHeldUp();
    void lostLineKeepsTheReport_data();
    void lostLineKeepsTheReport();
    void cutRepliesCountTheirRest_data();
    void cutRepliesCountTheirRest();
    void noticesReachTheScript();
    void settingsBeforeDtr();
    void jsonReadsBack();
    void csvReadsBack();
    void signalEndsTheWait();
    void signalKeepsTheReport_data();
    void signalKeepsTheReport();

private:
    // A simulated device with these options, its line at m_dir/NAME; false when it made none.
    bool startDevice(Simulator &device, const QString &name, const QStringList &options);
    Run query(const QStringList &arguments, const QString &port,
              const QProcessEnvironment &extra = {});
    // The query against a simulated device of its own, named after the test's row.
    Run queryDevice(const QStringList &device, const QStringList &arguments);

    QString m_program;
    QString m_simulator;
    QTemporaryDir m_dir;
};

void TestQuery::initTestCase()
{
    m_program = qEnvironmentVariable("RECEPCION_PROGRAM");
    m_simulator = qEnvironmentVariable("RECEPCION_SIMULATOR");
    if (m_program.isEmpty() || m_simulator.isEmpty())
        QSKIP("RECEPCION_PROGRAM and RECEPCION_SIMULATOR name no program; run this test through ctest");
    QVERIFY(m_dir.isValid());
}

bool TestQuery::startDevice(Simulator &device, const QString &name, const QStringList &options)
{
    const QString link = m_dir.filePath(name);
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start(m_simulator, QStringList{"--link", link, "--log", link + ".log", "--stdin-eof"} + options);
    if (!device.waitForStarted())
        return false;
    // The simulator names its line once the line is there.
    QDeadlineTimer deadline(10000);
    while (!device.canReadLine() && !deadline.hasExpired())
        device.waitForReadyRead(int(deadline.remainingTime()));
    return device.canReadLine();
}

Run TestQuery::query(const QStringList &arguments, const QString &port,
                     const QProcessEnvironment &extra)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Port 1 is the device of the test; no display is there to be used.
    environment.insert(QStringLiteral("RECEPCION_COM1"), port);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    for (const QString &name : extra.keys())
        environment.insert(name, extra.value(name));
    program.setProcessEnvironment(environment);
    program.start(m_program, QStringList{"--consultar"} + arguments);
    Run run;
    if (!program.waitForStarted() || !program.waitForFinished(30000)) {
        program.kill();
        program.waitForFinished();
        run.err = QStringLiteral("did not run to its end: ") + program.errorString();
        return run;
    }
    run.status = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.out = QString::fromUtf8(program.readAllStandardOutput());
    run.err = QString::fromUtf8(program.readAllStandardError());
    return run;
}

Run TestQuery::queryDevice(const QStringList &device, const QStringList &arguments)
{
    Simulator simulator;
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    if (!startDevice(simulator, name, device)) {
        Run run;
        run.err = QStringLiteral("the simulator named no line");
        return run;
    }
    Run run = query(arguments, m_dir.filePath(name));
    run.deviceLog = m_dir.filePath(name + ".log");
    return run;
}

void TestQuery::exchange_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("saying");

    const QString all = hexOf(allBytes());
    QTest::newRow("worked example") << QStringList() << QStringList() << 0 << QByteArray("AB")
                                    << QString();
    QTest::newRow("all 256 bytes") << QStringList{"--reply", all} << QStringList() << 0
                                   << allBytes() << QString();
    QTest::newRow("a reply in pieces")
        << QStringList{"--reply", "48 6F 6C 61", "--pieces", "4", "--gap", "3"} << QStringList()
        << 0 << QByteArray("Hola") << QString();
    // The tail comes after the pause that ended the reply (83 ms at 1200 bit/s), while the line
    // is waited on to be quiet before it closes: it is told of, never dropped.
    QTest::newRow("pieces farther apart than a reply's gap")
        << QStringList{"--reply", "48 6F 6C 61", "--pieces", "2", "--gap", "125"}
        << QStringList{"--velocidad", "1200"} << 0 << QByteArray("Ho")
        << "Aviso: Llegaron 2 bytes sin petición después de la respuesta a la consulta 1, que no "
           "son respuesta de ninguna consulta: 6C 61.";
    QTest::newRow("a pause the script names")
        << QStringList{"--reply", "48 6F 6C 61", "--pieces", "2", "--gap", "50"}
        << QStringList{"--pausa", "150"} << 0 << QByteArray("Hola") << QString();
    // A reply that came at once is whole, however short --duracion is beside its pause.
    QTest::newRow("a pause longer than the longest time")
        << QStringList() << QStringList{"--pausa", "500", "--duracion", "100"} << 0
        << QByteArray("AB") << QString();
    // Pieces further apart than the pause that would end a reply: the count waits for them,
    // and ends the query at its last byte.
    QTest::newRow("a count of bytes across pauses")
        << QStringList{"--reply", "48 6F 6C 61", "--pieces", "4", "--gap", "50"}
        << QStringList{"--bytes", "3"} << 0 << QByteArray("Hol") << QString();
    QTest::newRow("a count of bytes, the rest in the same piece")
        << QStringList{"--reply", "48 6F 6C 61"} << QStringList{"--bytes", "2", "--pausa", "50"}
        << 0 << QByteArray("Ho") << "después de la respuesta a la consulta 1, que no son respuesta de ninguna consulta: 6C 61.";
    QTest::newRow("a count of bytes not reached")
        << QStringList{"--reply", "48 6F"} << QStringList{"--bytes", "3", "--duracion", "200"}
        << 4 << QByteArray("Ho")
        << "Error: La respuesta a la consulta 1 de 1 se cortó: en 200 ms desde su primer byte "
           "(--duracion) llegaron 2 de los 3 bytes que pide --bytes.";
    // At 1200 bit/s ten characters take 83 ms, so pieces 50 ms apart make one reply.
    QTest::newRow("pieces at a slow line's speed")
        << QStringList{"--reply", "48 6F 6C 61", "--pieces", "2", "--gap", "50"}
        << QStringList{"--velocidad", "1200"} << 0 << QByteArray("Hola") << QString();
    QTest::newRow("a late reply within the wait")
        << QStringList{"--delay", "300"} << QStringList{"--espera", "1000"} << 0 << QByteArray("AB")
        << QString();
    QTest::newRow("settings the line takes")
        << QStringList() << QStringList{"--velocidad", "19200", "--parada", "2"} << 0
        << QByteArray("AB") << QString();
    // The program reads the line back and refuses a flow control it did not keep.
    QTest::newRow("flow control by RTS and CTS")
        << QStringList() << QStringList{"--flujo", "rts-cts"} << 0 << QByteArray("AB") << QString();
    QTest::newRow("flow control by XON and XOFF")
        << QStringList() << QStringList{"--flujo", "xon-xoff"} << 0 << QByteArray("AB") << QString();
    QTest::newRow("a silent device") << QStringList{"--silent"} << QStringList{"--espera", "300"}
                                     << 3 << QByteArray() << "La consulta 1 de 1 no tuvo respuesta";
    // The request waits in the program while the device holds the flow back: no reply, and no
    // lost line either; what never left is said.
    QTest::newRow("a device that holds the flow back")
        << QStringList{"--hold-output"} << QStringList{"--espera", "300"} << 3 << QByteArray()
        << "2 bytes escritos no salieron";
    QTest::newRow("a device gone after its first reply")
        << QStringList{"--close-after", "1"} << QStringList{"--veces", "2", "--intervalo", "200"}
        << 1 << QByteArray("AB") << "Se perdió la comunicación";
}

void TestQuery::exchange()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QByteArray, reply);
    QFETCH(QString, saying);
    const Run run = queryDevice(device, arguments);
    QVERIFY2(run.status == status, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    if (saying.isEmpty())
        QVERIFY2(run.err.isEmpty(), qPrintable(run.err));
    else
        QVERIFY2(run.err.contains(saying), qPrintable(run.err));
    if (reply.isEmpty()) {
        QCOMPARE(run.out, QString());
        return;
    }
    const auto first = quint8(reply.front());
    QCOMPARE(field(run.out, "Decimal"), QString::number(first));
    QCOMPARE(field(run.out, "Hexadecimal"), QString::number(first, 16).toUpper());
    QCOMPARE(field(run.out, "Binario"), QString::number(first, 2).rightJustified(8, u'0'));
    QCOMPARE(field(run.out, "Octal"), QString::number(first, 8));
    QCOMPARE(field(run.out, "Bytes"), hexOf(reply));
    QCOMPARE(unescaped(field(run.out, "Ascii")), std::optional<QByteArray>(reply));
    QVERIFY2(QRegularExpression("^\\d+\\.\\d{3} ms$").match(field(run.out, "Tiempo")).hasMatch(),
             qPrintable(run.out));
    // The request went out as the window sends it, and nothing else was sent.
    QCOMPARE(received(run.deviceLog).toHex(' '), QByteArray("fe 18"));
}

void TestQuery::otherRequest_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QString>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("sent");

    QTest::newRow("a request of three bytes") << QStringList{"--request", "01 03 00"}
                                              << "01 03 00" << 0 << QByteArray("01 03 00");
    QTest::newRow("written without blanks") << QStringList{"--request", "01 03 00"} << "010300"
                                            << 0 << QByteArray("01 03 00");
    QTest::newRow("one byte") << QStringList{"--request", "05"} << "05" << 0 << QByteArray("05");
    // A device that answers FE 18 only: the request asked for goes out, and no FE 18 with it.
    QTest::newRow("a request the device does not answer")
        << QStringList() << "FE 19" << 3 << QByteArray("fe 19");
}

void TestQuery::otherRequest()
{
    QFETCH(QStringList, device);
    QFETCH(QString, request);
    QFETCH(int, status);
    const Run run = queryDevice(device, {"--peticion", request, "--espera", "500"});
    QVERIFY2(run.status == status, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    if (status == 0)
        QCOMPARE(field(run.out, "Bytes"), QStringLiteral("41 42"));
    QTEST(received(run.deviceLog).toHex(' '), "sent");
}

void TestQuery::refusals_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("saying");

    QTest::newRow("speed") << QStringList{"--velocidad", "rápida"} << "«rápida» no es una velocidad";
    QTest::newRow("speed zero") << QStringList{"--velocidad", "0"} << "«0» no es una velocidad";
    QTest::newRow("parity") << QStringList{"--paridad", "rara"}
                            << "«rara» no es una paridad. Elija «ninguna», «par» o «impar».";
    QTest::newRow("data bits") << QStringList{"--datos", "9"} << "«9» no es un número de bits de datos";
    QTest::newRow("stop bits") << QStringList{"--parada", "3"} << "«3» no es un número de bits de parada";
    QTest::newRow("flow control") << QStringList{"--flujo", "hardware"}
                                  << "«hardware» no es un control de flujo";
    // A name that is no number and no path would have the system's serial devices listed, which
    // on some kernels opens them; port 0 is refused without that.
    QTest::newRow("port 0") << QStringList{"--puerto", "Com 0"} << "«Com 0» no nombra ningún puerto";
    QTest::newRow("wait of 0 ms") << QStringList{"--espera", "0"} << "«0» no es una espera";
    QTest::newRow("longest time of 0 ms") << QStringList{"--duracion", "0"} << "«0» no es una duración";
    QTest::newRow("pause") << QStringList{"--pausa", "x"} << "«x» no es una pausa";
    QTest::newRow("bytes") << QStringList{"--bytes", "65537"} << "«65537» no es un número de bytes";
    QTest::newRow("times") << QStringList{"--veces", "-1"} << "«-1» no es un número de veces";
    QTest::newRow("interval") << QStringList{"--intervalo", "1.5"} << "«1.5» no es un intervalo";
    QTest::newRow("a value missing") << QStringList{"--espera"} << "espera";
    QTest::newRow("request") << QStringList{"--peticion", "FE 1"} << "«FE 1» no es una petición";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << "bogus";
    QTest::newRow("an argument") << QStringList{"/dev/ttyUSB0"} << "«/dev/ttyUSB0»";
}

void TestQuery::refusals()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, saying);
    // Refused before any port: the port named does not exist, and would say so otherwise.
    const Run run = query(arguments, m_dir.filePath("no-device"));
    QVERIFY2(run.status == 2, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.startsWith("recepcion-serial: ") && run.err.contains(saying)
                 && run.err.count(u'\n') == 1 && run.err.endsWith("--consultar --help» para ver las opciones.\n"),
             qPrintable(run.err));
}

void TestQuery::missingDevice_data()
{
    QTest::addColumn<QString>("named");
    QTest::addColumn<QString>("saying");

    // However the device is named, a missing one is a port that cannot be opened.
    QTest::newRow("port 1's variable") << QString() << "RECEPCION_COM1";
    QTest::newRow("--puerto with a path") << "/dev/ttyUSB-recepcion-missing" << "Compruebe su nombre";
    QTest::newRow("--puerto with a bare name") << "ttyUSB-recepcion-missing" << "Compruebe su nombre";
}

void TestQuery::missingDevice()
{
    QFETCH(QString, named);
    QFETCH(QString, saying);
    const QString missing = m_dir.filePath("missing");
    const Run run = query(named.isEmpty() ? QStringList() : QStringList{"--puerto", named}, missing);
    QVERIFY2(run.status == 1, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QCOMPARE(run.out, QString());
    const QString device = named.isEmpty() ? missing : QStringLiteral("/dev/ttyUSB-recepcion-missing");
    for (const QString &part : {QStringLiteral("No se pudo abrir el puerto"), device,
                                QStringLiteral("no existe"), saying})
        QVERIFY2(run.err.contains(part), qPrintable(run.err));
}

void TestQuery::portHeldByAnotherProgram()
{
    Simulator simulator;
    QVERIFY2(startDevice(simulator, "held", {}), "the simulator named its line");
    // Another serial program holds the device with flock(), which root could open anyway.
    QProcess other;
    const auto endOther = qScopeGuard([&other] {
        other.kill();
        other.waitForFinished();
    });
    other.start(QStringLiteral("flock"), {m_dir.filePath("held"), QStringLiteral("-c"),
                                          QStringLiteral("echo held; exec cat")});
    QVERIFY2(other.waitForStarted(), "flock(1) from util-linux is needed");
    QVERIFY2(other.waitForReadyRead(5000), "waited for flock(1) to hold the device");

    const Run run = query({}, m_dir.filePath("held"));
    QVERIFY2(run.status == 1, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QCOMPARE(run.out, QString());
    QVERIFY2(run.err.contains(QStringLiteral("Otro programa está usando el puerto")), qPrintable(run.err));
    QFile log(m_dir.filePath("held.log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    QVERIFY2(!log.readAll().contains("rx:"), "no request reached the held device");
}

void TestQuery::unaskedBytesBetweenExchanges()
{
    // Once the query holds its port, the device talks unasked every 100 ms; the five exchanges
    // are 250 ms apart, so bytes arrive between them, and some may fall into a reply. Wherever
    // each lands, it is written once.
    Simulator simulator;
    QVERIFY(startDevice(simulator, "chatty", {"--unasked", "55", "--unasked-after", "500",
                                              "--unasked-every", "100", "--sent",
                                              m_dir.filePath("chatty.sent")}));
    const int times = 5;
    const Run run = query({"--veces", QString::number(times), "--intervalo", "250"}, m_dir.filePath("chatty"));
    QVERIFY2(run.status == 0, qPrintable(run.err));

    const QStringList blocks = run.out.split(QStringLiteral("\n\n"));
    QCOMPARE(blocks.size(), times);
    QString written;
    // Bytes between exchanges are told of before the next request, or after the reply they
    // followed, while the line was waited on to be quiet.
    static const QRegularExpression unasked(QStringLiteral(
        "sin petición (antes de la consulta|después de la respuesta a la consulta) (\\d),[^:]*: ([0-9A-F ]+)\\."));
    QRegularExpressionMatchIterator warnings = unasked.globalMatch(run.err);
    QMap<int, QString> before;
    QMap<int, QString> after;
    while (warnings.hasNext()) {
        const QRegularExpressionMatch match = warnings.next();
        QMap<int, QString> &map = match.captured(1).startsWith(u'a') ? before : after;
        map[match.captured(2).toInt()] += match.captured(3);
    }
    QVERIFY2(before.size() + after.size() >= 2,
             qPrintable(QStringLiteral("unasked bytes were reported between exchanges: ") + run.err));
    for (int i = 0; i < times; ++i) {
        QVERIFY2(blocks[i].startsWith(QStringLiteral("Consulta: %1\n").arg(i + 1)), qPrintable(blocks[i]));
        const QString bytes = field(blocks[i], "Bytes");
        // A byte sent unasked just before the reply, or during it, is shown with the reply.
        QVERIFY2(bytes.contains("41 42"), qPrintable(blocks[i]));
        if (before.contains(i + 1))
            written += before[i + 1] + u' ';
        written += bytes + u' ';
        if (after.contains(i + 1))
            written += after[i + 1] + u' ';
    }
    // Every byte the device sent up to the last reply, once, in order.
    QFile sent(m_dir.filePath("chatty.sent"));
    QVERIFY(sent.open(QIODevice::ReadOnly));
    const QString all = hexOf(sent.readAll());
    const QString shown = written.simplified();
    QVERIFY2(all.startsWith(shown), qPrintable(QStringLiteral("sent %1\nshown %2").arg(all, shown)));
    QVERIFY2(all.mid(shown.size()).remove(QStringLiteral(" 55")).isEmpty(),
             qPrintable(QStringLiteral("sent %1\nshown %2").arg(all, shown)));
}

void TestQuery::replyWithoutPauseEndsAtTheWait()
{
    // A byte every 5 ms never leaves the 20 ms a reply ends with: the reply is cut at its
    // longest time, and the line is given up on as never quiet after as long again.
    Simulator simulator;
    QVERIFY(startDevice(simulator, "endless", {"--unasked", "55", "--unasked-every", "5"}));
    QElapsedTimer clock;
    clock.start();
    const Run run = query({"--duracion", "300"}, m_dir.filePath("endless"));
    QVERIFY2(run.status == 4, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QVERIFY2(field(run.out, "Bytes").contains("41 42"), qPrintable(run.out));
    for (const char *saying : {"se cortó: el dispositivo seguía enviando 300 ms después de su primer byte",
                               "bytes más llegaron sin pausa y no se muestran",
                               "Aviso: La línea no quedó en silencio después de la consulta 1"})
        QVERIFY2(run.err.contains(QString::fromUtf8(saying)), qPrintable(run.err));
    QVERIFY2(clock.elapsed() < 10000, "the query ended although the device never paused");
}

void TestQuery::tailsNeverJoinTheNextReply()
{
    // Each reply comes in two pieces further apart than the pause that ends a reply (83 ms at
    // 1200 bit/s): the second piece follows its own exchange, and the next reply starts clean.
    Simulator simulator;
    QVERIFY(startDevice(simulator, "tails", {"--reply", "41 42 43 44", "--pieces", "2", "--gap", "125"}));
    const Run run = query({"--veces", "3", "--json", "--velocidad", "1200"}, m_dir.filePath("tails"));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 3);
    for (int i = 0; i < lines.size(); ++i) {
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8()).object();
        QCOMPARE(object.value("consulta").toInt(), i + 1);
        QCOMPARE(object.value("bytes").toString(), QStringLiteral("4142"));
        QCOMPARE(object.value("decimal").toInt(), 0x41);
        QCOMPARE(object.value("cortada").toBool(true), false);
        QCOMPARE(object.value("sobrante").toString(), QStringLiteral("4344"));
        QVERIFY2(run.err.contains(QStringLiteral("después de la respuesta a la consulta %1, que no son "
                                                 "respuesta de ninguna consulta: 43 44.")
                                      .arg(i + 1)),
                 qPrintable(run.err));
    }
}

void TestQuery::lateRepliesNeverJoinTheNextExchange()
{
    // The device answers 50 ms after the wait for its reply: each reply comes before the next
    // request, and is told of as bytes without a request, never taken for the next reply.
    Simulator simulator;
    QVERIFY(startDevice(simulator, "late", {"--delay", "350"}));
    const Run run = query({"--espera", "300", "--veces", "4", "--formato", "csv"}, m_dir.filePath("late"));
    QVERIFY2(run.status == 3, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    const std::optional<QList<QStringList>> rows = csvRows(run.out);
    QVERIFY2(rows && rows->size() == 5, qPrintable(run.out));
    for (int i = 1; i <= 4; ++i)
        QVERIFY2(rows->at(i).value(9) == "sin respuesta", qPrintable(run.out));
    // The last request's reply comes after the port has closed.
    for (int i = 1; i <= 3; ++i) {
        QVERIFY2(run.err.contains(QStringLiteral("Llegaron 2 bytes sin petición después de la espera de la "
                                                 "consulta %1, que no son respuesta de ninguna consulta: 41 42.")
                                      .arg(i)),
                 qPrintable(run.err));
    }
    QCOMPARE(received(m_dir.filePath("late.log")).toHex(' '), QByteArray("fe 18 fe 18 fe 18 fe 18"));
}

void TestQuery::piecesStayApartWhenTheQueryIsHeldUp()
{
    // The query reads the reply's first piece and is then stopped until the second, which
    // comes after the pause, is waiting: served before or after the timer that ended the reply,
    // it never joins the reply, and is told of.
    Simulator simulator;
    QVERIFY(startDevice(simulator, "held-up",
                        {"--reply", "41 42 43 44", "--pieces", "2", "--gap", "1000", "--log-taken"}));
    const auto logged = [this](const char *line) {
        QFile log(m_dir.filePath("held-up.log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(line);
    };
    QProcess program;
    const auto ending = qScopeGuard([&program] {
        if (program.state() == QProcess::NotRunning)
            return;
        ::kill(pid_t(program.processId()), SIGCONT);
        program.terminate();
        program.waitForFinished(5000);
    });
    program.start(m_program, {"--consultar", "--puerto", m_dir.filePath("held-up"), "--pausa",
                              "300", "--json"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logged("taken: 41 42"), "waited for the query to read the first piece", 10000);
    ::kill(pid_t(program.processId()), SIGSTOP);
    QTRY_VERIFY2_WITH_TIMEOUT(logged("tx: 43 44"), "waited for the second piece to be sent", 10000);
    ::kill(pid_t(program.processId()), SIGCONT);
    QVERIFY2(program.waitForFinished(10000), "the query ended");
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0, qPrintable(err));
    const QJsonObject object = QJsonDocument::fromJson(program.readAllStandardOutput()).object();
    QCOMPARE(object.value("bytes").toString(), QStringLiteral("4142"));
    QVERIFY2(err.contains("sin petición después de la consulta 1, que no son respuesta de ninguna consulta: 43 44."),
             qPrintable(err));
}

void TestQuery::lostLineKeepsTheReport_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QStringList>("arguments");
    // How each exchange made ended, in its CSV row.
    QTest::addColumn<QStringList>("ends");
    QTest::addColumn<QString>("unasked");

    // The device closes its line once it has sent its one reply, or heard its one request.
    QTest::newRow("during the wait") << QStringList{"--silent", "--close-after", "1"}
                                     << QStringList{"--espera", "5000"}
                                     << QStringList{"sin respuesta"} << QString();
    QTest::newRow("after the wait, with a late reply")
        << QStringList{"--delay", "350", "--close-after", "1"}
        << QStringList{"--espera", "300", "--veces", "2"} << QStringList{"sin respuesta"}
        << "Llegaron 2 bytes sin petición después de la espera de la consulta 1, que no son "
           "respuesta de ninguna consulta: 41 42.";
    QTest::newRow("between two exchanges")
        << QStringList{"--reply", "41 42 43 44", "--pieces", "2", "--gap", "300", "--close-after", "1"}
        << QStringList{"--veces", "2", "--intervalo", "5000"} << QStringList{"completa"}
        << "Llegaron 2 bytes sin petición después de la consulta 1, que no son respuesta de "
           "ninguna consulta: 43 44.";
}

void TestQuery::lostLineKeepsTheReport()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, ends);
    QFETCH(QString, unasked);
    const Run run = queryDevice(device, arguments + QStringList{"--formato", "csv"});
    QVERIFY2(run.status == 1, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QVERIFY2(run.err.contains("Se perdió la comunicación"), qPrintable(run.err));
    const std::optional<QList<QStringList>> rows = csvRows(run.out);
    QVERIFY2(rows && rows->size() == ends.size() + 1, qPrintable(run.out));
    for (qsizetype i = 0; i < ends.size(); ++i)
        QVERIFY2(rows->at(i + 1).value(9) == ends[i], qPrintable(run.out));
    if (!unasked.isEmpty())
        QVERIFY2(run.err.contains(unasked), qPrintable(run.err));
}

void TestQuery::cutRepliesCountTheirRest_data()
{
    QTest::addColumn<QStringList>("device");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("total");
    QTest::addColumn<QString>("saying");

    // 40 bytes, a byte every 10 ms: a reply of about 390 ms, longer than it may last, whose rest
    // comes within as long again. A long pause keeps a late byte from ending it early.
    QByteArray forty;
    for (int i = 0; i < 40; ++i)
        forty.append(char(0x30 + i));
    QTest::newRow("by its longest time")
        << QStringList{"--reply", hexOf(forty), "--pieces", "40", "--gap", "10"}
        << QStringList{"--duracion", "250", "--pausa", "100"} << 40
        << "se cortó: el dispositivo seguía enviando 250 ms después de su primer byte";
    // The device says nothing when asked, then floods the line well after the request: the
    // flood is the reply, longer than the receive buffer.
    QTest::newRow("by the receive buffer")
        << QStringList{"--silent", "--flood", "100000", "--unasked-after", "1500"}
        << QStringList{"--espera", "10000", "--duracion", "10000"} << 100000
        << "se cortó: llenó el búfer de recepción (65536 bytes).";
}

void TestQuery::cutRepliesCountTheirRest()
{
    QFETCH(QStringList, device);
    QFETCH(QStringList, arguments);
    QFETCH(int, total);
    QFETCH(QString, saying);
    Simulator simulator;
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY2(startDevice(simulator, name, device), "the simulator named its line");
    const Run run = query(arguments + QStringList{"--json"}, m_dir.filePath(name));
    QVERIFY2(run.status == 4, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QVERIFY2(!run.err.contains("sin petición antes"), "the request went out before the reply began");
    const QJsonObject object = QJsonDocument::fromJson(run.out.toUtf8()).object();
    QCOMPARE(object.value("cortada").toBool(), true);
    const qint64 shown = object.value("bytes").toString().size() / 2;
    const qint64 lost = qint64(object.value("perdidos").toDouble());
    QVERIFY2(shown > 0 && lost > 0, qPrintable(run.out));
    // Every byte the device sent is either shown or counted.
    QCOMPARE(shown + lost, qint64(total));
    QVERIFY2(run.err.contains(saying), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("Se muestran sus primeros %1 bytes; %2 bytes más llegaron sin pausa")
                                  .arg(shown)
                                  .arg(lost)),
             qPrintable(run.err));
}

void TestQuery::noticesReachTheScript()
{
    // The adapter refuses DTR: the line still carries the exchange, and the script is told in
    // the words the window uses for it.
    const QString refusing = qEnvironmentVariable("RECEPCION_REFUSE_DTR");
    if (refusing.isEmpty())
        QSKIP("RECEPCION_REFUSE_DTR names no library; run this test through ctest");
    Simulator simulator;
    QVERIFY(startDevice(simulator, "no-dtr", {}));
    QProcessEnvironment preload;
    preload.insert(QStringLiteral("LD_PRELOAD"), refusing);
#ifdef __SANITIZE_ADDRESS__
    // A sanitized program wants its runtime first among its libraries; the preloaded one,
    // sanitized too, brings that same runtime along.
    preload.insert(QStringLiteral("ASAN_OPTIONS"),
                   qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
#endif
    const Run run = query({}, m_dir.filePath("no-dtr"), preload);
    QVERIFY2(run.status == 0, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QCOMPARE(field(run.out, "Bytes"), QStringLiteral("41 42"));
    QVERIFY2(run.err.startsWith("Aviso: El puerto Com 1 (")
                 && run.err.contains("se abrió, pero el adaptador no activó la señal DTR")
                 && run.err.contains("el puerto sigue abierto."),
             qPrintable(run.err));
}

// The line has the query's settings when the program raises DTR: a device that greets when DTR
// rises is heard at the query's speed, not at the 9600 bit/s that a port opens with.
void TestQuery::settingsBeforeDtr()
{
    const QString noting = qEnvironmentVariable("RECEPCION_DTR_SPEED");
    if (noting.isEmpty())
        QSKIP("RECEPCION_DTR_SPEED names no library; run this test through ctest");
    Simulator simulator;
    QVERIFY(startDevice(simulator, "dtr-speed", {}));
    const QString log = m_dir.filePath("dtr-speed.dtr");
    QProcessEnvironment preload;
    preload.insert(QStringLiteral("LD_PRELOAD"), noting);
    preload.insert(QStringLiteral("RECEPCION_DTR_SPEED_LOG"), log);
#ifdef __SANITIZE_ADDRESS__
    preload.insert(QStringLiteral("ASAN_OPTIONS"),
                   qEnvironmentVariable("ASAN_OPTIONS") + QStringLiteral(":verify_asan_link_order=0"));
#endif
    const Run run = query({"--velocidad", "19200"}, m_dir.filePath("dtr-speed"), preload);
    QVERIFY2(run.status == 0, qPrintable(QStringLiteral("status %1, stderr: %2").arg(run.status).arg(run.err)));
    QCOMPARE(field(run.out, "Bytes"), QStringLiteral("41 42"));
    QFile noted(log);
    QVERIFY2(noted.open(QIODevice::ReadOnly), "the program raised DTR");
    QCOMPARE(noted.readAll(), QByteArray::number(uint(B19200)) + '\n');
}

void TestQuery::jsonReadsBack()
{
    Simulator simulator;
    QVERIFY(startDevice(simulator, "json", {"--reply", hexOf(allBytes())}));
    const Run run = query({"--json", "--veces", "2"}, m_dir.filePath("json"));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    for (int i = 0; i < lines.size(); ++i) {
        QJsonParseError error;
        const QJsonObject object = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(object.value("consulta").toInt(), i + 1);
        QCOMPARE(object.value("respuesta").toBool(), true);
        QCOMPARE(object.value("decimal").toInt(), 0);
        QCOMPARE(object.value("hexadecimal").toString(), QStringLiteral("0"));
        QCOMPARE(object.value("binario").toString(), QStringLiteral("00000000"));
        QCOMPARE(object.value("octal").toString(), QStringLiteral("0"));
        QCOMPARE(QByteArray::fromHex(object.value("bytes").toString().toLatin1()), allBytes());
        QCOMPARE(LinkText::toBytes(object.value("ascii").toString()), std::optional(allBytes()));
        QVERIFY(object.value("tiempo_ms").toDouble() > 0);
    }

    Simulator silent;
    QVERIFY(startDevice(silent, "json-silent", {"--silent"}));
    const Run unanswered = query({"--json", "--espera", "100"}, m_dir.filePath("json-silent"));
    QCOMPARE(unanswered.status, 3);
    QCOMPARE(QJsonDocument::fromJson(unanswered.out.toUtf8()).object(),
             QJsonObject({{"consulta", 1}, {"respuesta", false}}));
}

void TestQuery::csvReadsBack()
{
    // A quote, a comma, NUL, a backslash, CR LF and bytes above 0x7F: each must come back from
    // its row.
    const QByteArray reply("\x22\x2C\x00\x5C\x0D\x0A\xE1\x80\x41", 9);
    Simulator simulator;
    QVERIFY(startDevice(simulator, "csv", {"--reply", hexOf(reply)}));
    const Run run = query({"--veces", "3", "--formato", "csv"}, m_dir.filePath("csv"));
    QVERIFY2(run.status == 0, qPrintable(run.err));
    const std::optional<QList<QStringList>> rows = csvRows(run.out);
    QVERIFY2(rows && rows->size() == 4, qPrintable(run.out));
    QCOMPARE(rows->at(0), QStringList({"consulta", "hora", "decimal", "hexadecimal", "binario",
                                       "octal", "ascii", "bytes", "tiempo_ms", "fin"}));
    static const QRegularExpression isoTime(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
    QDateTime before;
    for (int i = 1; i <= 3; ++i) {
        const QStringList &row = rows->at(i);
        QCOMPARE(row.size(), 10);
        QCOMPARE(row[0], QString::number(i));
        QVERIFY2(isoTime.match(row[1]).hasMatch(), qPrintable(row[1]));
        const QDateTime asked = QDateTime::fromString(row[1], Qt::ISODateWithMs);
        QVERIFY2(asked.isValid() && (i == 1 || asked >= before), qPrintable(row[1]));
        before = asked;
        QCOMPARE(row.mid(2, 4), QStringList({"34", "22", "00100010", "42"}));
        QCOMPARE(unescaped(row[6]), std::optional<QByteArray>(reply));
        QCOMPARE(row[7], hexOf(reply));
        QVERIFY2(QRegularExpression("^\\d+\\.\\d{3}$").match(row[8]).hasMatch(), qPrintable(row[8]));
        QCOMPARE(row[9], QStringLiteral("completa"));
    }

    Simulator silent;
    QVERIFY(startDevice(silent, "csv-silent", {"--silent"}));
    const Run unanswered = query({"--formato", "csv", "--espera", "100"}, m_dir.filePath("csv-silent"));
    QCOMPARE(unanswered.status, 3);
    const std::optional<QList<QStringList>> silentRows = csvRows(unanswered.out);
    QVERIFY2(silentRows && silentRows->size() == 2, qPrintable(unanswered.out));
    const QStringList row = silentRows->at(1);
    QVERIFY2(row.size() == 10 && row[0] == "1" && isoTime.match(row[1]).hasMatch()
                 && row.mid(2, 7) == QStringList(7, QString()) && row[9] == "sin respuesta",
             qPrintable(row.join(u'|')));
}

void TestQuery::signalEndsTheWait()
{
    Simulator simulator;
    QVERIFY(startDevice(simulator, "signal", {"--silent"}));
    const QString link = m_dir.filePath("signal");
    // The program opens the link as the pseudo-terminal it points to, and Qt names the lock
    // after that.
    const QString lock = QStringLiteral("/run/lock/LCK..")
        + QFileInfo(link).canonicalFilePath().mid(int(qstrlen("/dev/"))).replace(u'/', u'_');
    QProcess program;
    // Should a check fail first, the query still ends as asked, so that its lock goes with it.
    const auto ending = qScopeGuard([&program] {
        program.terminate();
        program.waitForFinished(5000);
    });
    program.start(m_program, {"--consultar", "--puerto", link, "--espera", "60000"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(lock) || QFile::exists("/var/lock/" + QFileInfo(lock).fileName()),
                              "waited for the query to hold its port", 10000);
    // A core application only: no platform plugin (the window system's libraries come linked
    // with Qt's GUI module, and stay unused).
    QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
    QVERIFY(maps.open(QIODevice::ReadOnly));
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/platforms/"),
             "the query loaded no GUI platform");
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(10000), "the query ended on SIGTERM");
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 128 + SIGTERM);
    QVERIFY2(!QFile::exists(lock), "the lock file went with the port");
}

void TestQuery::signalKeepsTheReport_data()
{
    QTest::addColumn<QStringList>("device");
    // The device's log line after which the signal comes.
    QTest::addColumn<QByteArray>("before");
    // The exchange's row, from its decimal field to its end, the time left out.
    QTest::addColumn<QStringList>("row");

    QTest::newRow("during the wait") << QStringList{"--silent"} << QByteArray("rx: ")
                                     << QStringList{"", "", "", "", "", "", "sin respuesta"};
    // The second piece would come long after the signal; the pause is longer still.
    QTest::newRow("while the reply comes")
        << QStringList{"--reply", "41 42 43 44", "--pieces", "2", "--gap", "60000", "--log-taken"}
        << QByteArray("taken: 41 42")
        << QStringList{"65", "41", "01000001", "101", "AB", "41 42", "cortada por una señal"};
}

void TestQuery::signalKeepsTheReport()
{
    QFETCH(QStringList, device);
    QFETCH(QByteArray, before);
    QFETCH(QStringList, row);
    Simulator simulator;
    const QString name = QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'-');
    QVERIFY(startDevice(simulator, name, device));
    const auto logged = [this, &name, &before] {
        QFile log(m_dir.filePath(name + ".log"));
        return log.open(QIODevice::ReadOnly) && log.readAll().contains(before);
    };
    QProcess program;
    const auto ending = qScopeGuard([&program] {
        program.terminate();
        program.waitForFinished(5000);
    });
    program.start(m_program, {"--consultar", "--puerto", m_dir.filePath(name), "--espera",
                              "60000", "--pausa", "60000", "--formato", "csv"});
    QVERIFY(program.waitForStarted());
    QTRY_VERIFY2_WITH_TIMEOUT(logged(), "waited for the exchange to be under way", 10000);
    ::kill(pid_t(program.processId()), SIGTERM);
    QVERIFY2(program.waitForFinished(10000), "the query ended on SIGTERM");
    const QString err = QString::fromUtf8(program.readAllStandardError());
    QVERIFY2(program.exitStatus() == QProcess::NormalExit && program.exitCode() == 128 + SIGTERM,
             qPrintable(err));
    const QString out = QString::fromUtf8(program.readAllStandardOutput());
    const std::optional<QList<QStringList>> rows = csvRows(out);
    QVERIFY2(rows && rows->size() == 2, qPrintable(out));
    // Its fields but the time, which depends on the device's.
    QCOMPARE(rows->at(1).mid(2, 6) + rows->at(1).mid(9), row);
}

QTEST_GUILESS_MAIN(TestQuery)
#include "tst_query.moc"
