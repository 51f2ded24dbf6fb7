// Many exchanges with a device that answers random bytes in random pieces and talks unasked:
// everything the window shows, in order, must be exactly what the device sent.
#include "link/linktext.h"
#include "toolkit/renderings.h"
#include "windowfixture.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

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

} // namespace

class TestSoak : public QObject
{
    Q_OBJECT

private slots:
    void everythingSentIsShownOnceInOrder();
};

void TestSoak::everythingSentIsShownOnceInOrder()
{
    const QString simulator = qEnvironmentVariable("RECEPCION_SIMULATOR");
    if (simulator.isEmpty())
        QSKIP("RECEPCION_SIMULATOR names no simulator; run this test through ctest");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath("pty");
    const QString sent = dir.filePath("sent");
    const quint32 runSeed = seed();
    qInfo("seed %u (replay with RECEPCION_SOAK_SEED=%u)", runSeed, runSeed);

    QProcess device;
    device.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    device.start(simulator, {"--random", QString::number(runSeed), "--sent", sent, "--link", link,
                             "--log", dir.filePath("log")});
    QVERIFY2(device.waitForStarted(), qPrintable(device.errorString()));
    QTRY_VERIFY2(device.canReadLine(), "waited for the simulator to name its line");

    WindowFixture w;
    QVERIFY(w.start(link));
    QByteArray shown;
    const int exchanges = exchangeCount();
    for (int i = 0; i < exchanges; ++i) {
        w.watchdog.start();
        w.field("Text5")->clear();
        w.press("Command2");
        QTRY_VERIFY2_WITH_TIMEOUT(!w.text("Text5").isEmpty(), qPrintable(QStringLiteral("exchange %1 waited for its reply").arg(i)), 10000);
        const std::optional<QByteArray> reply = LinkText::toBytes(w.text("Text5"));
        QVERIFY2(reply && !reply->isEmpty(), "the Ascii field holds bytes");
        const auto first = quint8(reply->front());
        QCOMPARE(w.text("Text1"), Renderings::decimal(first));
        QCOMPARE(w.text("Text2"), Renderings::hexadecimal(first));
        QCOMPARE(w.text("Text3"), Renderings::binary(first));
        QCOMPARE(w.text("Text4"), Renderings::octal(first));
        shown += *reply;
    }

    // What was sent before this point has arrived by the time the buffer catches up with it.
    const qsizetype sentSoFar = readAll(sent).size();
    QTRY_VERIFY2(shown.size() + w.form->link().inBufferCount() >= sentSoFar,
                 "waited for the bytes still on their way");
    shown += w.form->link().input();
    const QByteArray everything = readAll(sent);
    QVERIFY2(everything.startsWith(shown),
             qPrintable(QStringLiteral("shown and sent part at byte %1 of %2")
                            .arg(std::mismatch(shown.begin(), shown.end(), everything.begin(), everything.end()).first - shown.begin())
                            .arg(shown.size())));
    QCOMPARE(w.form->link().lostCount(), 0);
    qInfo("%d exchanges, %lld bytes shown", exchanges, qlonglong(shown.size()));

    w.form->close();
    device.terminate();
    QVERIFY(device.waitForFinished());
}

QTEST_MAIN(TestSoak)
#include "tst_soak.moc"
