/*
 * Piles up unanswered presses in a real window and measures sending them, the memory they hold,
 * the CPU they use while waiting and the time to end the program with them. Each phase starts from
 * the state the one before it left, so their order is fixed, and if the presses do not all end up
 * waiting, a single failed figure is returned. The window lives on this thread and moves only
 * while idle or runUntil turns the event loop; the device answers to its own thread and is
 * followed through its request counter.
 */
#include "pressesfigure.h"

#include "benchwindow.h"
#include "cputime.h"
#include "exchange/pendingreceives.h"
#include "memorypeak.h"
#include "exchange/pendingreceives.h"
#include "widgetkit/programend.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Also the grain of the times that end in runUntil: something done after 12 ms is noticed at about
// 15 ms.
constexpr auto kCheckPeriod = 5ms;
constexpr auto kIdle = 2s;
constexpr auto kGiveUp = 2min;
// Half a percent of the 2 s in kIdle. The figure's goal is written out as text, so it has to
// change together with this value.
constexpr double kIdleGoalSeconds = 0.01;
// A waiting press may cost a few hundred bytes at most.
constexpr double kBytesPerPressGoal = 300;

double secondsSince(Clock::time_point begin)
{
    return std::chrono::duration<double>(Clock::now() - begin).count();
}

// Runs the event loop for this long, with nothing of the bench's own waking it.
void idle(std::chrono::milliseconds time)
{
    QEventLoop loop;
    QTimer::singleShot(time, &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the event loop until done() holds or the deadline passes; false on the deadline.
template<typename Done>
bool runUntil(Done done, std::chrono::milliseconds deadline)
{
    // done() is asked only when the timer fires, so even a condition that already holds takes one
    // period.
    QEventLoop loop;
    QTimer check;
    check.setInterval(kCheckPeriod);
    bool met = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done()) {
            met = true;
            loop.quit();
        }
    });
    // The loop is the receiver, so when done() ends the wait early, the pending shot is dropped
    // with the loop instead of firing minutes later.
    QTimer::singleShot(deadline, &loop, &QEventLoop::quit);
    check.start();
    loop.exec();
    return met;
}

} // namespace

// Needs at least one press: the first click is posted whatever the count, and the memory growth is
// divided by it.
Figures measureHeldPresses(int presses)
{
    const QString count = grouped(qint64(presses));
    const QString name = QStringLiteral("%1 presses of Recibir on a silent device: all requests on the line").arg(count);
    BenchWindow window;
    if (!window.start())
        return {failedFigure(name, window.errorString())};
    PtyPeer &peer = window.peer();
    peer.start(PtyPeer::Mode::Silent);
    QPushButton *receive = window.button("Command2");
    const PendingReceives &pending = window.form().pendingReceives();

    // The freshly shown window settles first, so its first paint is not counted.
    idle(200ms);

    // The peak is reset before the first reading, so that memory used while the window was being
    // set up does not count as growth.
    MemoryPeak::reset();
    const std::optional<long> before = MemoryPeak::residentKiB();
    const double threadBegin = threadCpuSeconds();
    const Clock::time_point begin = Clock::now();
    // Every press is a click that the event loop delivers once the one before it was handled,
    // the way a held key's repeats arrive, only faster.
    int pressed = 0;
    // Each click posts the next until the count is reached: with 3 presses, clicks 1 and 2 post
    // another and click 3 does not. A disabled button ignores click(), which would break the chain
    // and leave the wait below to run into its deadline.
    const QMetaObject::Connection next = QObject::connect(receive, &QPushButton::clicked, [&] {
        if (++pressed < presses)
            QMetaObject::invokeMethod(receive, &QPushButton::click, Qt::QueuedConnection);
    });
    QMetaObject::invokeMethod(receive, &QPushButton::click, Qt::QueuedConnection);
    // Waits for the device to have read the requests, not just for the clicks to be made, so the
    // time includes the line.
    if (!runUntil([&] { return peer.requests() == presses; }, kGiveUp))
        return {failedFigure(name, QStringLiteral("the device read %1 of %2 requests")
                                       .arg(peer.requests())
                                       .arg(presses))};
    QObject::disconnect(next);
    const double sendSeconds = secondsSince(begin);
    const double sendCpu = threadCpuSeconds() - threadBegin;
    // If some presses were no longer waiting, the memory and idle figures would be spread over the
    // wrong number.
    if (pending.waiting() != presses)
        return {failedFigure(name, QStringLiteral("%1 presses wait, not %2").arg(pending.waiting()).arg(presses))};
    const std::optional<long> after = MemoryPeak::residentKiB();
    const std::optional<long> peak = MemoryPeak::peakKiB();

    const double idleBegin = threadCpuSeconds();
    // runUntil would not do here: its check would wake the thread some 400 times in these 2 s and
    // be counted as the window's CPU time.
    idle(kIdle);
    const double idleCpu = threadCpuSeconds() - idleBegin;

    const Clock::time_point closing = Clock::now();
    bool ended = false;
    // Connected before the click is posted, so that the signal cannot come unnoticed.
    QObject::connect(&window.form().programEnd(), &ProgramEnd::programEnded, [&] { ended = true; });
    QMetaObject::invokeMethod(window.button("Command1"), &QPushButton::click, Qt::QueuedConnection);
    const bool endedInTime = runUntil([&] { return ended; }, kGiveUp);
    const double endMs = secondsSince(closing) * 1000;

    Figures figures;
    figures.append({name,
                    QStringLiteral("%1 s, window's thread CPU %2 s").arg(sendSeconds, 0, 'f', 3).arg(sendCpu, 0, 'f', 3),
                    QStringLiteral("—"), Figure::Met::NoGoal});
    if (before && after && peak) {
        // The larger of the two readings counts, so a short-lived peak is charged to the presses
        // as well. From 50000 KiB to a peak of 50200 with 1000 presses, 200 × 1024 / 1000 gives
        // 204.8 bytes.
        const double perPress = double(std::max(*after, *peak) - *before) * 1024 / presses;
        figures.append({QStringLiteral("Memory growth with the %1 presses waiting").arg(count),
                        QStringLiteral("%1 KiB (resident %2 → %3 KiB, peak %4), %5 bytes a press")
                            .arg(std::max(*after, *peak) - *before)
                            .arg(*before)
                            .arg(*after)
                            .arg(*peak)
                            .arg(perPress, 0, 'f', 1),
                        QStringLiteral("≤ 300 bytes a press"), Figure::judge(perPress <= kBytesPerPressGoal)});
    } else {
        figures.append(failedFigure(QStringLiteral("Memory growth with the %1 presses waiting").arg(count),
                                    QStringLiteral("/proc/self/status gave no figures")));
    }
    figures.append({QStringLiteral("CPU of the window's thread in %1 s with the %2 presses waiting")
                        .arg(std::chrono::duration<double>(kIdle).count(), 0, 'f', 0)
                        .arg(count),
                    QStringLiteral("%1 s").arg(idleCpu, 0, 'f', 4), QStringLiteral("< 0.01 s"),
                    Figure::judge(idleCpu < kIdleGoalSeconds)});
    // The time itself has no goal, but a program that does not end before the deadline is marked
    // as not met.
    figures.append({QStringLiteral("Salir with the %1 presses waiting, to the end of the program").arg(count),
                    endedInTime ? QStringLiteral("%1 ms").arg(endMs, 0, 'f', 2) : QStringLiteral("did not end"),
                    QStringLiteral("—"), endedInTime ? Figure::Met::NoGoal : Figure::Met::No});
    return figures;
}
