/*
 * Pours unasked bytes into a live window and makes three figures of it: growth of peak memory, the
 * longest wait of a probe click, and whether lost and kept bytes add up to those sent. The device
 * writes while this thread's event loop serves the window, the probe and a short periodic check
 * that decides when to quit. The baseline is taken before probe and flood start, and the second
 * peak after the loop ends. A flood that fails or runs out of time gives one failed row in place
 * of the three.
 */
#include "floodfigure.h"

#include "benchwindow.h"
#include "link/currentline.h"
#include "link/seriallink.h"
#include "memorypeak.h"
#include "responsivenessprobe.h"

#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

using namespace std::chrono_literals;

constexpr auto kProbePeriod = 20ms;
constexpr auto kCheckPeriod = 5ms;
constexpr auto kGiveUp = 2min;
constexpr auto kStalled = 1s;
// The goal texts in the rows below are written out by hand, so a change to this or to the growth
// limit has to be made there too.
constexpr double kAnswerGoalMs = 100;
// The receive buffer is reserved when the window is made, before the first figure is taken; what
// the flood may add on top is the port's own read chunks and the allocator's slack.
constexpr long kGrowthGoalKiB = 1024;

} // namespace

Figures measureFlood(std::int64_t bytes)
{
    const QString size = grouped(bytes);
    const QString memoryName = QStringLiteral("Peak memory growth during a flood of %1 unasked bytes").arg(size);
    BenchWindow window;
    if (!window.start())
        return {failedFigure(memoryName, window.errorString())};
    PtyPeer &peer = window.peer();
    const Line &link = window.form().link();
    ResponsivenessProbe probe(kProbePeriod);

    // Let the freshly shown window settle, so its first paint is not counted against the flood.
    QEventLoop settle;
    QTimer::singleShot(200ms, &settle, &QEventLoop::quit);
    settle.exec();

    const bool peakReset = MemoryPeak::reset();
    // Read after the reset, so that earlier figures' peaks do not hide this flood's growth. If the
    // reset was refused, the old peak is still the baseline and the row says so.
    const std::optional<long> before = MemoryPeak::peakKiB();
    probe.start();
    peer.start(PtyPeer::Mode::Flood, bytes);

    QEventLoop loop;
    QTimer check;
    check.setInterval(kCheckPeriod);
    qint64 lastTotal = 0;
    auto lastChange = std::chrono::steady_clock::now();
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        // Each byte that arrived is either still in the buffer or counted as lost, so the sum is
        // the progress. With a 64 KiB buffer, 10,000,000 bytes end as 65,536 kept and 9,934,464
        // lost.
        const qint64 total = link.lostCount() + link.inBufferCount();
        const auto now = std::chrono::steady_clock::now();
        if (total != lastTotal) {
            lastTotal = total;
            lastChange = now;
        }
        // Bytes that never come would otherwise hold the bench until it gives up; the count
        // below then shows them missing.
        const bool stalled = peer.floodDone() && now - lastChange > kStalled;
        if (peer.failed() || total >= bytes || stalled)
            loop.quit();
    });
    check.start();
    bool gaveUp = false;
    // The loop is the context object, so when the flood ends early this pending shot goes away
    // with it.
    QTimer::singleShot(kGiveUp, &loop, [&] {
        gaveUp = true;
        loop.quit();
    });
    loop.exec();
    probe.stop();
    const std::optional<long> after = MemoryPeak::peakKiB();

    if (peer.failed())
        return {failedFigure(memoryName, QStringLiteral("the device thread could not write"))};
    if (gaveUp)
        return {failedFigure(memoryName, QStringLiteral("%1 of %2 bytes arrived within 2 minutes")
                                             .arg(grouped(link.lostCount() + link.inBufferCount()), size))};

    Figures figures;
    if (before && after) {
        const long growth = *after - *before;
        figures.append({memoryName,
                        QStringLiteral("%1 KiB (peak %2 → %3 KiB%4)")
                            .arg(growth)
                            .arg(*before)
                            .arg(*after)
                            .arg(peakReset ? QString() : QStringLiteral(", peak not reset")),
                        QStringLiteral("< 1 MiB; the buffer holds 64 KiB"),
                        Figure::judge(growth < kGrowthGoalKiB)});
    } else {
        figures.append(failedFigure(memoryName, QStringLiteral("no VmHWM in /proc/self/status")));
    }

    const double floodSeconds = std::chrono::duration<double>(peer.floodTime()).count();
    // A probe with no answers at all fails the goal, whatever its longest delay reads.
    figures.append({QStringLiteral("Longest wait of a click during the flood (every 20 ms, %1 in %2 s)")
                        .arg(probe.answered())
                        .arg(floodSeconds, 0, 'f', 2),
                    QStringLiteral("%1 ms").arg(probe.maxDelayMs(), 0, 'f', 2),
                    QStringLiteral("< 100 ms"),
                    Figure::judge(probe.answered() > 0 && probe.maxDelayMs() < kAnswerGoalMs)});

    const qint64 kept = link.inBufferCount();
    const qint64 lost = link.lostCount();
    // Kept must equal the full capacity, so a flood smaller than the buffer fails this row even
    // when nothing was lost.
    figures.append({QStringLiteral("Bytes lost + kept after the flood"),
                    QStringLiteral("%1 + %2 = %3").arg(grouped(lost), grouped(kept), grouped(lost + kept)),
                    QStringLiteral("sum %1, kept %2").arg(size, grouped(SerialLink::kReceiveCapacity)),
                    Figure::judge(lost + kept == bytes && kept == SerialLink::kReceiveCapacity)});
    return figures;
}
