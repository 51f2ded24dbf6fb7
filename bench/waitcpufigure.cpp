/*
 * Presses the receive button of a window whose peer is silent, and reads the CPU and wall clocks
 * as the press begins and again when a timer ends the wait. A local event loop drives both steps
 * until the form's program end stops it. The differences become two figures, of which only the
 * thread's CPU time is judged against a goal.
 */
#include "waitcpufigure.h"

#include "benchwindow.h"
#include "cputime.h"
#include "widgetkit/programend.h"

#include <QEventLoop>
#include <QPushButton>
#include <QTimer>

namespace {

using Clock = std::chrono::steady_clock;

const QString kName = QStringLiteral("CPU of the window's thread during a 5 s wait for a reply that never comes");
constexpr std::chrono::seconds kGiveUp(60);

} // namespace

Figures measureWaitCpu(std::chrono::milliseconds wait)
{
    BenchWindow window;
    if (!window.start())
        return {failedFigure(kName, window.errorString())};
    window.peer().start(PtyPeer::Mode::Silent);
    QPushButton *receive = window.button("Command2");

    QEventLoop loop;
    Clock::time_point begin;
    Clock::time_point end;
    double threadBegin = 0;
    double threadEnd = 0;
    double processBegin = 0;
    double processEnd = 0;
    // Only the wait's own timer sets this, so a window that ends sooner gives a failed figure, not
    // a difference of readings never taken.
    bool waitedToTheEnd = false;
    // "pressed" comes just before "clicked" sends the request; the timer then ends the wait by
    // closing the window, the way the user would.
    QObject::connect(receive, &QPushButton::pressed, &loop, [&] {
        begin = Clock::now();
        threadBegin = threadCpuSeconds();
        processBegin = processCpuSeconds();
        // Qt's default timer for waits this long is coarse and may be 5% off, 250 ms in 5 s.
        QTimer::singleShot(wait, Qt::PreciseTimer, &loop, [&] {
            end = Clock::now();
            threadEnd = threadCpuSeconds();
            processEnd = processCpuSeconds();
            waitedToTheEnd = true;
            window.form().close();
        });
    });
    QObject::connect(&window.form().programEnd(), &ProgramEnd::programEnded, &loop, &QEventLoop::quit);
    // The wait must be shorter than kGiveUp, or this timer ends it first.
    QTimer::singleShot(kGiveUp, &loop, [&] {
        window.form().close();
        loop.quit();
    });
    // Queued, so that the click runs inside loop.exec(); a quit before that would be lost.
    QMetaObject::invokeMethod(receive, &QPushButton::click, Qt::QueuedConnection);
    loop.exec();

    if (!waitedToTheEnd)
        return {failedFigure(kName, QStringLiteral("the wait ended before its time"))};
    const double threadCpu = threadEnd - threadBegin;
    const double wall = std::chrono::duration<double>(end - begin).count();
    constexpr double kGoalSeconds = 0.01;
    return {
        {kName,
         QStringLiteral("%1 s (whole process %2 s)")
             .arg(threadCpu, 0, 'f', 4)
             .arg(processEnd - processBegin, 0, 'f', 4),
         QStringLiteral("< 0.01 s"), Figure::judge(threadCpu < kGoalSeconds)},
        {QStringLiteral("Wall time of that wait"), QStringLiteral("%1 s").arg(wall, 0, 'f', 3),
         QStringLiteral("—"), Figure::Met::NoGoal},
    };
}
