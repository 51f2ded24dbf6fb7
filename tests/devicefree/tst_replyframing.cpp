// Where a reply ends, checked against arrivals given as times and sizes: the driver below plays
// the query's timer, calling the framing at each of its deadlines until the next arrival. And
// the pause that ends a reply by the line's own measure.
#include "exchange/replyframing.h"
#include "settings/linesettings.h"

#include <QTest>

using namespace std::chrono_literals;
using Time = ReplyFraming::Time;

// Plays out exchanges against ReplyFraming with no port, no timer and no real waiting. A row's
// text is turned into arrivals, drive() feeds them to the framing in order and serves its
// deadlines in between, and the Outcome it returns is compared with the table. Times count from 0,
// where the wait for the first byte begins. The other tests call the framing directly: for a line
// that is lost, for the rules of one exchange within a run, and for the pause worked out from the
// line's settings.
Q_DECLARE_METATYPE(ReplyFraming::End)
Q_DECLARE_METATYPE(LineSettings)

namespace {

// One delivery of bytes to the framing. Kept bytes are those that could be stored, and lost ones
// are known only by their number.
struct Arrival
{
    Time at;
    qsizetype kept;
    qint64 lost;
    // Served before the timers due before it, as by a process that could not run meanwhile.
    bool early;
};

// "5:2 40:2+3": 2 bytes at 5 ms, then at 40 ms 2 kept and 3 that no buffer kept.
// "5:2 !300:2": the bytes read at 300 ms are served before any timer due since 5 ms.
QList<Arrival> arrivals(const QString &spec)
{
    QList<Arrival> list;
    for (QString item : spec.split(u' ', Qt::SkipEmptyParts)) {
        const bool early = item.startsWith(u'!');
        // The mark has to go before the time is read, because toInt() gives 0 for text such as
        // "!300".
        if (early)
            item.remove(0, 1);
        const QStringList timeAndSize = item.split(u':');
        // value() gives an empty string for a part that is not there, and that converts to 0. So
        // "5:2" reads as 2 kept and 0 lost, and "40:2+3" as 2 kept and 3 lost.
        const QStringList keptAndLost = timeAndSize.value(1).split(u'+');
        list.append({Time(std::chrono::milliseconds(timeAndSize.value(0).toInt())),
                     keptAndLost.value(0).toInt(), keptAndLost.value(1).toLongLong(), early});
    }
    return list;
}

// One byte every `every` ms, `count` times from `from` ms.
QString steady(int from, int every, int count)
{
    // steady(5, 10, 3) gives "5:1 15:1 25:1": the last byte comes at from + (count - 1) * every,
    // here 25 ms.
    QStringList items;
    for (int i = 0; i < count; ++i)
        items.append(QStringLiteral("%1:1").arg(from + i * every));
    return items.join(u' ');
}

// What drive() saw at the end of an exchange. The defaults describe a failed run: takesAgree is
// false and doneAtMs is -1, so returning an empty Outcome makes the row fail.
struct Outcome
{
    ReplyFraming::End end = ReplyFraming::End::None;
    qsizetype reply = 0;
    qint64 replyLost = 0;
    qsizetype after = 0;
    qint64 afterLost = 0;
    bool neverQuiet = false;
    qint64 doneAtMs = -1;
    // What the takes handed out agrees with the framing's own counts.
    bool takesAgree = false;
};

// Runs one exchange on simulated time. Before each arrival it serves the deadlines already due,
// then hands over the bytes; after the last arrival it serves deadlines until the framing is done.
Outcome drive(const ReplyFraming::Rules &rules, const QList<Arrival> &list)
{
    ReplyFraming framing(rules);
    qsizetype takenReply = 0;
    qsizetype takenAfter = 0;
    Time now{0};
    // The count is shared by all calls of the lambda below. It stops a framing whose deadline
    // never moves on from looping for ever; such a run does not reach Done, so doneAtMs stays at
    // -1.
    int steps = 0;
    const auto runTimersUntil = [&](Time until) {
        // A deadline that falls at the same moment as an arrival is served first, since the
        // comparison includes equality. That is why a byte at 105 ms comes too late for a limit
        // that ends at 105 ms.
        while (framing.phase() != ReplyFraming::Phase::Done && framing.nextDeadline() <= until
               && ++steps < 10000) {
            now = framing.nextDeadline();
            framing.timePassed(now);
        }
    };
    for (const Arrival &arrival : list) {
        // For an early arrival the due timers are left unserved, so the framing must work out from
        // the arrival's time alone what had already ended.
        if (!arrival.early)
            runTimersUntil(arrival.at);
        // After Done nothing more is handed over. In "5:2 100:2" the exchange is done at 45 ms, so
        // the bytes at 100 ms never reach the framing.
        if (framing.phase() == ReplyFraming::Phase::Done)
            break;
        now = arrival.at;
        const ReplyFraming::Take take = framing.arrived(arrival.at, arrival.kept, arrival.lost);
        // Bytes after the exchange are none of its own.
        if (take.later && (take.reply > 0 || take.after > 0))
            return {};
        takenReply += take.reply;
        takenAfter += take.after;
    }
    // No arrivals are left, so every deadline up to just short of Time::max() may now be served.
    runTimersUntil(Time::max() - 1us);
    Outcome outcome;
    outcome.end = framing.end();
    outcome.reply = framing.replySize();
    outcome.replyLost = framing.replyLost();
    outcome.after = framing.afterKept();
    outcome.afterLost = framing.afterLost();
    outcome.neverQuiet = framing.neverQuiet();
    // now holds the time of the last step, be it a deadline or an arrival. For an early arrival
    // that finishes the exchange this is the moment it was read, not the moment the deadline was
    // due.
    if (framing.phase() == ReplyFraming::Phase::Done)
        outcome.doneAtMs = std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
    // The sizes handed out piece by piece must add up to the framing's totals; otherwise a caller
    // storing bytes by each take would hold a different reply from the one reported.
    outcome.takesAgree = takenReply == framing.replySize() && takenAfter == framing.afterKept();
    return outcome;
}

} // namespace

// Each slot ending in _data fills the table for the slot of the same name, which runs once for
// each row.
class TestReplyFraming : public QObject
{
    Q_OBJECT

private slots:
    void framing_data();
    void framing();
    void lostLine_data();
    void lostLine();
    void exchangeInARun_data();
    void exchangeInARun();
    void linePause_data();
    void linePause();
    void networkPause_data();
    void networkPause();
};

void TestReplyFraming::framing_data()
{
    using End = ReplyFraming::End;
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<int>("longestMs");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<qsizetype>("capacity");
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<End>("end");
    QTest::addColumn<qsizetype>("reply");
    QTest::addColumn<qint64>("replyLost");
    QTest::addColumn<qsizetype>("after");
    QTest::addColumn<qint64>("afterLost");
    QTest::addColumn<bool>("neverQuiet");
    QTest::addColumn<qint64>("doneAtMs");

    // The wait for the first byte is 1000 ms and the pause 20 ms throughout.
    const qsizetype big = 64 * 1024;
    // The helper's typed parameters fix the type of every column, so plain numbers in the rows
    // below arrive as the qsizetype or qint64 that QFETCH and QTEST expect.
    const auto row = [&](const char *name, qsizetype bytes, int longest, int quiet,
                         qsizetype capacity, const QString &spec, End end, qsizetype reply,
                         qint64 replyLost, qsizetype after, qint64 afterLost, bool neverQuiet,
                         qint64 doneAt) {
        QTest::newRow(name) << bytes << longest << quiet << capacity << spec << end << reply
                            << replyLost << after << afterLost << neverQuiet << doneAt;
    };
    // The last byte at 5 ms and the pause of 20 end the reply at 25 ms, and 20 ms more of quiet
    // finish the exchange at 45.
    row("one piece, then a pause and the quiet", 0, 1000, 20, big, "5:2", End::Paused, 2, 0, 0, 0,
        false, 45);
    row("pieces closer than the pause", 0, 1000, 20, big, "5:2 15:2", End::Paused, 4, 0, 0, 0,
        false, 55);
    // The reply ended at 25 ms and the quiet would have lasted until 45. The bytes at 35 are a
    // tail, and they start the quiet again: 35 + 20 = 55.
    row("a tail after the pause follows the reply", 0, 1000, 20, big, "5:2 35:2", End::Paused, 2,
        0, 2, 0, false, 55);
    row("a tail after the quiet is no part of the exchange", 0, 1000, 20, big, "5:2 100:2",
        End::Paused, 2, 0, 0, 0, false, 45);
    // The wait runs out at 1000 ms, and the line must then still be quiet for 20 ms. The next row
    // puts bytes into that time: they count as after the reply and not as an answer.
    row("no byte within the wait", 0, 1000, 20, big, "", End::Unanswered, 0, 0, 0, 0, false,
        1020);
    row("a late reply follows the wait", 0, 1000, 20, big, "1010:2", End::Unanswered, 0, 0, 2, 0,
        false, 1030);
    row("a count ends the reply at once", 2, 1000, 0, big, "5:2", End::Counted, 2, 0, 0, 0, false,
        5);
    // With a count the gaps of 95 and 200 ms do not end the reply, although both are longer than
    // the pause. The fourth byte at 300 ms does, and the quiet ends at 320.
    row("a count across pauses", 4, 1000, 20, big, "5:1 100:1 300:2", End::Counted, 4, 0, 0, 0,
        false, 320);
    row("bytes beyond the count in its piece follow it", 2, 1000, 0, big, "5:4", End::Counted, 2,
        0, 2, 0, false, 5);
    // The longest time counts from the first byte and not from the start: 5 + 100 = 105 ms, and 20
    // ms of quiet make 125.
    row("a count not reached in the longest time is cut", 4, 100, 20, big, "5:2", End::TimeLimit,
        2, 0, 0, 0, false, 125);
    // The bytes come at 5, 15 and so on to 165 ms, and the limit falls at 105. The ten up to 95
    // are the reply, the seven from 105 on are counted as lost, and the quiet after the last ends
    // at 185.
    row("a reply without a pause is cut and its rest counted", 0, 100, 20, big,
        steady(5, 10, 17), End::TimeLimit, 10, 7, 0, 0, false, 185);
    // The limit at 105 ms passes while the pause after the byte at 95 is still running. Nothing
    // more comes, so the reply ends at 115 as paused and not as cut, and the quiet ends at 135.
    row("a reply whose last byte came just before its longest time is complete", 0, 100, 20, big,
        steady(5, 10, 10), End::Paused, 10, 0, 0, 0, false, 135);
    row("... and bytes after its pause are a tail", 0, 100, 20, big, steady(5, 10, 10) + " 120:1",
        End::Paused, 10, 0, 1, 0, false, 140);
    // A longest time shorter than the pause cuts only what really comes after it.
    row("a silent reply ends at its pause, longer than the longest time", 0, 9, 20, big, "5:2",
        End::Paused, 2, 0, 0, 0, false, 45);
    // The limit falls at 5 + 9 = 14 ms. The byte at 12 still belongs to the reply, and the one at
    // 16 shows that the reply went on, so it is cut with one byte lost; 16 + 20 = 36.
    row("a byte after a longest time shorter than the pause cuts the reply", 0, 9, 20, big,
        "5:2 12:1 16:1", End::TimeLimit, 3, 1, 0, 0, false, 36);
    // Bytes served before the timer that should have ended the reply or its wait, as when the
    // process could not run for a while: each is judged by the time it was read.
    row("a piece read after the pause, before its timer, follows the reply", 0, 1000, 20, big,
        "5:2 !30:2", End::Paused, 2, 0, 2, 0, false, 50);
    // The quiet was over at 45 ms, but no step took place before the read at 1100. The outcome is
    // that of 45 ms, while doneAtMs is the time of the read.
    row("a piece read after the quiet, before its timer, is no part of the exchange", 0, 1000,
        20, big, "5:2 !1100:2", End::Paused, 2, 0, 0, 0, false, 1100);
    row("a timer served late ends the reply when it was due", 0, 1000, 20, big, "5:2 !50:2",
        End::Paused, 2, 0, 0, 0, false, 50);
    row("a reply read after its wait ran out is none", 0, 1000, 20, big, "!1100:2",
        End::Unanswered, 0, 0, 0, 0, false, 1100);
    row("a count's piece read after its longest time is none of it", 4, 100, 20, big,
        "5:2 !300:2", End::TimeLimit, 2, 0, 0, 0, false, 300);
    // The second piece finds room for 2 of its 6 bytes and loses 4, and the third loses all 6,
    // which makes 10 lost. A cut reply needs no pause to end it, so only the quiet follows: 15 +
    // 20 = 35.
    row("a full buffer cuts the reply and its rest is counted", 0, 1000, 20, 8, "5:6 10:6 15:6",
        End::BufferFull, 8, 10, 0, 0, false, 35);
    row("bytes the link could not keep cut the reply", 0, 1000, 20, big, "5:2+3",
        End::BufferFull, 2, 3, 0, 0, false, 25);
    row("a reply that fills the buffer exactly is complete", 0, 1000, 20, 4, "5:4", End::Paused,
        4, 0, 0, 0, false, 45);
    // The tail has the full capacity of 4 to itself, whatever the reply used: of its 6 bytes 4 are
    // kept and 2 only counted.
    row("a tail beyond the buffer is counted", 0, 1000, 20, 4, "5:2 30:6", End::Paused, 2, 0, 4,
        2, false, 50);
    // The count is reached at 5 ms, but a byte every 10 ms keeps restarting the quiet of 20. The
    // longest time ends it at 105, after the nine bytes from 15 to 95.
    row("a line never quiet after the reply frees it at the longest time", 2, 100, 20, big,
        "5:2 " + steady(15, 10, 30), End::Counted, 2, 0, 9, 0, true, 105);
}

void TestReplyFraming::framing()
{
    QFETCH(qsizetype, bytes);
    QFETCH(int, longestMs);
    QFETCH(int, quietMs);
    QFETCH(qsizetype, capacity);
    QFETCH(QString, arrivals);

    ReplyFraming::Rules rules;
    rules.wait = 1000ms;
    rules.longest = std::chrono::milliseconds(longestMs);
    rules.pause = 20ms;
    rules.quiet = std::chrono::milliseconds(quietMs);
    rules.bytes = bytes;
    rules.capacity = capacity;
    // The fetched string hides the function of the same name, so the call needs the leading
    // colons.
    const Outcome outcome = drive(rules, ::arrivals(arrivals));

    QTEST(outcome.end, "end");
    QTEST(outcome.reply, "reply");
    QTEST(outcome.replyLost, "replyLost");
    QTEST(outcome.after, "after");
    QTEST(outcome.afterLost, "afterLost");
    QTEST(outcome.neverQuiet, "neverQuiet");
    QTEST(outcome.doneAtMs, "doneAtMs");
    QVERIFY2(outcome.takesAgree, "the bytes handed to the reply and after it match the counts");
}

void TestReplyFraming::lostLine_data()
{
    QTest::addColumn<QString>("arrivals");
    QTest::addColumn<int>("lostAtMs");
    QTest::addColumn<bool>("cut");

    // In the first row the reply is still open at 10 ms, so losing the line cuts it. In the second
    // the pause has already passed by 30 ms and the reply stays complete.
    QTest::newRow("while the reply comes") << "5:2" << 10 << true;
    QTest::newRow("while the line falls quiet after it") << "5:2" << 30 << false;
}

void TestReplyFraming::lostLine()
{
    QFETCH(QString, arrivals);
    QFETCH(int, lostAtMs);
    ReplyFraming framing{ReplyFraming::Rules{}};
    for (const Arrival &arrival : ::arrivals(arrivals))
        framing.arrived(arrival.at, arrival.kept, arrival.lost);
    const Time lostAt = std::chrono::milliseconds(lostAtMs);
    // No timePassed() is called in this test, so lineLost() must itself decide from the time it is
    // given whether the reply had ended.
    framing.lineLost(lostAt);
    QCOMPARE(framing.phase(), ReplyFraming::Phase::Done);
    QVERIFY(framing.answered());
    QTEST(framing.cut(), "cut");
    QCOMPARE(framing.replySize(), qsizetype(2));
}

void TestReplyFraming::exchangeInARun_data()
{
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<int>("pauseMs");
    QTest::addColumn<bool>("last");
    QTest::addColumn<int>("quietMs");
    QTest::addColumn<int>("lateReplyMs");

    // The wait is 300 ms and the line's own pause 20 ms throughout; -1 asks for no pause.
    QTest::newRow("between two exchanges") << qsizetype(0) << -1 << false << 20 << 300;
    QTest::newRow("after the last") << qsizetype(0) << -1 << true << 20 << 0;
    QTest::newRow("an asked pause in place of the line's") << qsizetype(0) << 50 << false << 50
                                                           << 300;
    QTest::newRow("a count, between two exchanges") << qsizetype(2) << -1 << false << 20 << 300;
    // Nothing follows the last exchange and no pause was asked for, so the quiet is 0 and the run
    // can end at once. With an asked pause, as in the next row, the quiet stays even there.
    QTest::newRow("a count ends the run at its last byte") << qsizetype(2) << -1 << true << 0 << 0;
    QTest::newRow("a count with an asked pause, after the last") << qsizetype(2) << 50 << true
                                                                  << 50 << 0;
}

void TestReplyFraming::exchangeInARun()
{
    QFETCH(qsizetype, bytes);
    QFETCH(int, pauseMs);
    QFETCH(bool, last);
    QFETCH(int, quietMs);
    QFETCH(int, lateReplyMs);

    ReplyFraming::Asked asked;
    asked.wait = 300ms;
    asked.bytes = bytes;
    // A row with -1 leaves the optional empty, and exchangeRules() then falls back on the line's
    // pause, its second argument of 20 ms.
    if (pauseMs >= 0)
        asked.pause = std::chrono::milliseconds(pauseMs);
    const ReplyFraming::Rules rules = ReplyFraming::exchangeRules(asked, 20ms, last);
    QCOMPARE(rules.quiet, Time(std::chrono::milliseconds(quietMs)));
    QCOMPARE(rules.lateReply, Time(std::chrono::milliseconds(lateReplyMs)));
    QCOMPARE(rules.wait, asked.wait);
    // Only a reply without a count is ended by a pause. With a count endingPause() must be empty,
    // even where a pause was asked for.
    QCOMPARE(rules.endingPause().has_value(), bytes == 0);
}

void TestReplyFraming::linePause_data()
{
    QTest::addColumn<LineSettings>("line");
    QTest::addColumn<qint64>("pauseUs");

    const auto row = [](const char *name, qint32 baudRate, QSerialPort::DataBits dataBits,
                        QSerialPort::Parity parity, QSerialPort::StopBits stopBits,
                        qint64 pauseUs) {
        QTest::newRow(name) << LineSettings{baudRate, dataBits, parity, stopBits} << pauseUs;
    };
    // Ten characters of 10 bits at 9600 bit/s take 10.4 ms: the pause is never below 20 ms. A
    // character's time is rounded up to the microsecond, so that no wait is ever too short.
    row("9600 8N1, the floor", 9600, QSerialPort::Data8, QSerialPort::NoParity,
        QSerialPort::OneStop, 20'000);
    // A start bit, 8 data bits and a stop bit make 10 bits a character. Ten characters at 300
    // bit/s take 333,333.3 microseconds, which are rounded up to 333,334.
    row("300 8N1", 300, QSerialPort::Data8, QSerialPort::NoParity, QSerialPort::OneStop, 333'334);
    // 1 + 7 + 1 + 2 = 11 bits a character, so 110 bits at 1200 bit/s: 91,666.7 microseconds,
    // rounded up.
    row("1200 7E2, parity and two stop bits count", 1200, QSerialPort::Data7,
        QSerialPort::EvenParity, QSerialPort::TwoStop, 91'667);
    // 1 + 5 + 2 = 8 bits a character, so 80 bits at 110 bit/s: 727,272.7 microseconds, rounded up.
    row("110 5N1.5, one and a half stop bits count as two", 110, QSerialPort::Data5,
        QSerialPort::NoParity, QSerialPort::OneAndHalfStop, 727'273);
}

void TestReplyFraming::linePause()
{
    QFETCH(LineSettings, line);
    QTEST(qint64(ReplyFraming::linePause(line).count()), "pauseUs");
}

void TestReplyFraming::networkPause_data()
{
    QTest::addColumn<qint32>("baudRate");
    QTest::addColumn<qint64>("pauseUs");
    // The line's own pause and 50 ms: over its floor, and over ten characters of a slow line.
    QTest::newRow("115200, the line's floor and the network's margin") << 115200 << qint64(70'000);
    QTest::newRow("300, ten characters and the network's margin") << 300 << qint64(383'334);
}

void TestReplyFraming::networkPause()
{
    QFETCH(qint32, baudRate);
    // Only the speed is set. The default character has 10 bits, so the row at 300 bit/s starts
    // from the same 333,334 microseconds as in linePause_data().
    LineSettings line;
    line.baudRate = baudRate;
    // What a network line holds back, NetworkLine::heldBack().
    QTEST(qint64(ReplyFraming::linePause(line, std::chrono::milliseconds(50)).count()), "pauseUs");
}

QTEST_GUILESS_MAIN(TestReplyFraming)
#include "tst_replyframing.moc"
