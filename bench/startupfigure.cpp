#include "startupfigure.h"

#include "detachedlaunch.h"
#include "mapwatcher.h"
#include "simulatorprocess.h"
#include "statistics.h"

#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kMapTimeout = 10s;
constexpr auto kEndTimeout = 10s;
constexpr double kGoalRatio = 1.2;
// The middle of "Salir", in window pixels.
constexpr int kExitX = 212;
constexpr int kExitY = 52;

const QString kTimeName = QStringLiteral("Start-up to window mapped, program vs empty Qt window");
const QString kMemoryName = QStringLiteral("Peak resident memory, program vs empty Qt window");

struct Subject
{
    QString binary;
    QString title;
    // Ended by a click on its exit button, or else by the close request a window manager sends.
    bool clickToEnd = false;
    std::vector<double> startupMs;
    std::vector<double> peakKiB;
    int unclean = 0;
    QString error;
};

bool clickExit(std::uint32_t window)
{
    ChildProcess::Spawn click;
    click.program = "xdotool";
    click.arguments = {"mousemove", "--window", std::to_string(window), std::to_string(kExitX),
                       std::to_string(kExitY), "click", "1"};
    return ChildProcess::run(click, 5s) == 0;
}

void launch(Subject &subject, MapWatcher &watcher, const QString &port, bool counted)
{
    ChildProcess::Spawn spawn;
    spawn.program = subject.binary.toStdString();
    spawn.environment = {{"RECEPCION_COM1", port.toStdString()}, {"QT_QPA_PLATFORM", "xcb"}};

    watcher.drain();
    const std::optional<ChildProcess::Detached> child = ChildProcess::startDetached(spawn);
    if (!child) {
        subject.error = QStringLiteral("cannot start ") + subject.binary;
        return;
    }
    const Clock::time_point started = child->started;
    const std::optional<MapWatcher::Mapped> mapped =
        watcher.waitForMap(child->pid, subject.title, started + kMapTimeout);
    if (!mapped) {
        ChildProcess::reap(child->pid, 0ms);
        subject.error = subject.binary + QStringLiteral(" mapped no window within 10 s");
        return;
    }
    if (!subject.clickToEnd || !clickExit(mapped->window))
        watcher.requestClose(mapped->window);
    const ChildProcess::End end = ChildProcess::reap(child->pid, kEndTimeout);
    if (!end.known) {
        subject.error = QStringLiteral("could not reap ") + subject.binary;
        return;
    }
    const bool clean = !end.forced && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0;
    if (!counted)
        return;
    if (!clean)
        ++subject.unclean;
    subject.startupMs.push_back(std::chrono::duration<double, std::milli>(mapped->when - started).count());
    subject.peakKiB.push_back(double(end.usage.ru_maxrss));
}

Figure ratioFigure(const QString &name, double program, double floor, const QString &unit,
                   double scale, int decimals, int runs)
{
    const double ratio = program / floor;
    return {QStringLiteral("%1 (median of %2)").arg(name).arg(runs),
            QStringLiteral("%1 %3 vs %2 %3 = %4×")
                .arg(program / scale, 0, 'f', decimals)
                .arg(floor / scale, 0, 'f', decimals)
                .arg(unit)
                .arg(ratio, 0, 'f', 2),
            QStringLiteral("≤ 1.2×"), Figure::judge(ratio <= kGoalRatio)};
}

} // namespace

Figures measureStartup(const StartupPrograms &programs, int runs)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {failedFigure(kTimeName, QStringLiteral("needs an X display (scripts/bench.sh starts Xvfb)"))};
    MapWatcher watcher;
    if (!watcher.isValid())
        return {failedFigure(kTimeName, watcher.errorString())};
    SimulatorProcess simulator(programs.simulator);
    if (!simulator.isRunning())
        return {failedFigure(kTimeName, simulator.errorString())};

    Subject program {programs.program, QStringLiteral("Recepcion Serial"), true, {}, {}, 0, {}};
    Subject floor {programs.emptyWindow, QStringLiteral("recepcion-emptywindow"), false, {}, {}, 0, {}};
    // One uncounted start each fills the file cache; then the two take turns going first, so
    // neither always runs on the other's warm caches.
    for (int round = -1; round < runs; ++round) {
        const bool counted = round >= 0;
        Subject &first = round % 2 ? floor : program;
        Subject &second = round % 2 ? program : floor;
        launch(first, watcher, simulator.path(), counted);
        launch(second, watcher, simulator.path(), counted);
        if (!program.error.isEmpty())
            return {failedFigure(kTimeName, program.error)};
        if (!floor.error.isEmpty())
            return {failedFigure(kTimeName, floor.error)};
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");

    Figures figures {
        ratioFigure(kTimeName, median(program.startupMs), median(floor.startupMs),
                    QStringLiteral("ms"), 1, 1, runs),
        ratioFigure(kMemoryName, median(program.peakKiB), median(floor.peakKiB),
                    QStringLiteral("MiB"), 1024, 1, runs),
    };
    if (program.unclean + floor.unclean > 0) {
        figures.append({QStringLiteral("Starts that did not end cleanly on their own"),
                        QStringLiteral("%1 of the program, %2 of the empty window")
                            .arg(program.unclean)
                            .arg(floor.unclean),
                        QStringLiteral("0"), Figure::Met::No});
    }
    return figures;
}
