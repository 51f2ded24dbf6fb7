// Many exchanges with a device that answers random bytes in random pieces and talks unasked:
// everything the window shows, in order, must be exactly what the device sent.
#include "exchange/pendingreceives.h"
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTest>

#include <bitset>
#include <cstdio>
#include <vector>

namespace {

// 1,000 exchanges by default; RECEPCION_SOAK_EXCHANGES asks for more (100000 for a long soak),
// RECEPCION_SOAK_SEED replays a run.
int exchangeCount()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("RECEPCION_SOAK_EXCHANGES", &ok);
    return ok && asked > 0 ? asked : 1000;
}

quint32 seed()
{
    bool ok = false;
    const int asked = qEnvironmentVariableIntValue("RECEPCION_SOAK_SEED", &ok);
    return ok ? quint32(asked) : QRandomGenerator::global()->bounded(1u << 30);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What one exchange left in the five fields.
struct Shown
{
    QString decimal, hexadecimal, binary, octal, ascii;
};

// The fields' texts for a reply, reckoned apart from the program's own renderings and codec:
// the C library's conversions, a bit set, and Qt's ICU-backed Windows-1252 decoder.
Shown expected(const QByteArray &reply, QStringDecoder &windows1252)
{
    const auto first = uint(quint8(reply.front()));
    char text[8];
    Shown s;
    std::snprintf(text, sizeof text, "%u", first);
    s.decimal = QString::fromLatin1(text);
    std::snprintf(text, sizeof text, "%X", first);
    s.hexadecimal = QString::fromLatin1(text);
    std::snprintf(text, sizeof text, "%o", first);
    s.octal = QString::fromLatin1(text);
    s.binary = QString::fromStdString(std::bitset<8>(first).to_string());
    s.ascii = windows1252.decode(reply);
    return s;
}

QString describe(const Shown &s)
{
    return QStringLiteral("%1 | %2 | %3 | %4 | %5 bytes")
        .arg(s.decimal, s.hexadecimal, s.binary, s.octal)
        .arg(s.ascii.size());
}

// Where two texts of the same length part, as code points, or nothing when they agree.
QString firstDifference(const QString &shown, const QString &sent)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown[i] != sent[i]) {
            return QStringLiteral("; Ascii character %1 is U+%2, for U+%3")
                .arg(i)
                .arg(shown[i].unicode(), 4, 16, QLatin1Char('0'))
                .arg(sent[i].unicode(), 4, 16, QLatin1Char('0'));
        }
    }
    return QString();
}

// Every few seconds of a run, on standard error: how far it got and how long the rest takes.
class Progress
{
public:
    explicit Progress(int total) : m_total(total) { m_clock.start(); }

    void report(int done, qsizetype bytes)
    {
        const qint64 elapsed = m_clock.elapsed();
        if (elapsed - m_last < kEveryMs)
            return;
        m_last = elapsed;
        const double rate = done * 1000.0 / double(elapsed);
        std::fprintf(stderr, "soak: %d of %d exchanges, %lld bytes shown, %.0f exchanges/s, %.0f s left\n",
                     done, m_total, qlonglong(bytes), rate, (m_total - done) / rate);
        std::fflush(stderr);
    }

    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    static constexpr qint64 kEveryMs = 5000;
    const int m_total;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
};

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

public:
    // Qt Test ends a test function after five minutes by default; a long soak takes longer, so
    // its watchdog follows the number of exchanges asked for, unless one was set by hand.
    static void initMain()
    {
        if (!qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT"))
            qputenv("QTEST_FUNCTION_TIMEOUT", QByteArray::number(120000 + qint64(exchangeCount()) * 20));
    }

private slots:
    void everythingSentIsShownOnceInOrder();
};

void TestSoak::everythingSentIsShownOnceInOrder()
{
    const QString simulator = qEnvironmentVariable("RECEPCION_SIMULATOR");
    if (simulator.isEmpty())
        QSKIP("RECEPCION_SIMULATOR names no simulator; run this test through ctest");
    QStringDecoder windows1252("windows-1252");
    QVERIFY2(windows1252.isValid(), "Qt's ICU decoder for Windows-1252 reckons the expected texts");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("pty");
    const QString sent = dir.filePath("sent");
    const quint32 runSeed = seed();
    qInfo("seed %u (replay with RECEPCION_SOAK_SEED=%u)", runSeed, runSeed);

    // The simulator ends when its standard input, a pipe from this test, closes: also when the
    // watchdog aborts the test, which would otherwise leave it holding ctest's output pipe.
    QProcess device;
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start(simulator, {"--random", QString::number(runSeed), "--sent", sent, "--link", link,
                             "--log", dir.filePath("log"), "--stdin-eof"});
    QVERIFY2(device.waitForStarted(), qPrintable(device.errorString()));
    QTRY_VERIFY2(device.canReadLine(), "waited for the simulator to name its line");

    WindowFixture w;
    QVERIFY(w.start(link));
    QSignalSpy replied(&w.form->pendingReceives(), &PendingReceives::replied);
    QVERIFY(replied.isValid());
    const int exchanges = exchangeCount();
    std::vector<Shown> shown;
    shown.reserve(std::size_t(exchanges));
    qsizetype shownBytes = 0;
    Progress progress(exchanges);
    for (int i = 0; i < exchanges; ++i) {
        w.watchdog.start();
        replied.clear();
        w.press("Command2");
        // The fields are written by the time the wait returns: the reply's own handlers run
        // before the event loop that the wait spins gets control back.
        QVERIFY2(replied.wait(10000), qPrintable(QStringLiteral("exchange %1 waited for its reply").arg(i)));
        shown.push_back({w.text("Text1"), w.text("Text2"), w.text("Text3"), w.text("Text4"), w.text("Text5")});
        shownBytes += shown.back().ascii.size();
        progress.report(i + 1, shownBytes);
    }
    const qint64 elapsedMs = progress.elapsedMs();

    // What was sent before this point has arrived by the time the buffer catches up with it.
    const qsizetype sentSoFar = readAll(sent).size();
    QTRY_VERIFY2(shownBytes + w.form->link().inBufferCount() >= sentSoFar,
                 "waited for the bytes still on their way");
    const QByteArray kept = w.form->link().input();
    // The device notes each piece in its file just after the piece went out, so the window may
    // already show bytes that the file does not hold yet.
    QTRY_VERIFY2(readAll(sent).size() >= shownBytes + kept.size(),
                 "waited for the device to note every byte shown");
    const QByteArray everything = readAll(sent);

    // Each reply is the next stretch of what the device sent; a Windows-1252 character is one
    // UTF-16 unit, so the Ascii field's length is the reply's length in bytes.
    qsizetype at = 0;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const qsizetype size = shown[i].ascii.size();
        QVERIFY2(size > 0 && at + size <= everything.size(),
                 qPrintable(QStringLiteral("exchange %1 shows %2 bytes at byte %3 of the %4 sent")
                                .arg(i).arg(size).arg(at).arg(everything.size())));
        const Shown want = expected(everything.mid(at, size), windows1252);
        const Shown &got = shown[i];
        QVERIFY2(got.decimal == want.decimal && got.hexadecimal == want.hexadecimal
                     && got.binary == want.binary && got.octal == want.octal && got.ascii == want.ascii,
                 qPrintable(QStringLiteral("exchange %1, at byte %2: shown %3, sent %4%5")
                                .arg(i).arg(at)
                                .arg(describe(got), describe(want), firstDifference(got.ascii, want.ascii))));
        at += size;
    }
    QVERIFY2(everything.mid(at).startsWith(kept),
             qPrintable(QStringLiteral("the %1 bytes kept after the last exchange are not the next ones sent")
                            .arg(kept.size())));
    QCOMPARE(w.form->link().lostCount(), 0);
    qInfo("%d exchanges, %lld bytes shown, in %.1f s: %.0f exchanges/s", exchanges,
          qlonglong(shownBytes), elapsedMs / 1000.0, exchanges * 1000.0 / double(qMax<qint64>(elapsedMs, 1)));

    w.form->close();
    device.terminate();
    QVERIFY(device.waitForFinished());
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
