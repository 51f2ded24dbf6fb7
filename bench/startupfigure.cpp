#include "startupfigure.h"

#include "detachedlaunch.h"
#include "mapwatcher.h"
#include "simulatorprocess.h"
#include "statistics.h"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kMapTimeout = 10s;
constexpr auto kEndTimeout = 10s;
// Against the empty window the goal only bounds the whole of Qt's text and list machinery;
// against the window with the same controls, fonts and translations, what is left is the
// program's own start.
constexpr double kEmptyGoal = 1.2;
constexpr double kControlsTimeGoal = 1.05;
constexpr double kControlsMemoryGoal = 1.05;
// The middle of "Salir", in window pixels; the window with the program's controls has it there too.
constexpr int kExitX = 212;
constexpr int kExitY = 52;

const QString kTimeName = QStringLiteral("Start-up to window mapped, program vs %1");
const QString kMemoryName = QStringLiteral("Peak resident memory, program vs %1");
const QString kEmptyName = QStringLiteral("empty Qt window");
const QString kControlsName = QStringLiteral("window with the same controls, fonts and translations");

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

// The median of the rounds' own ratios: each round starts both programs within a second, so a
// change in the machine's speed between rounds, which on a virtual machine moves every start by
// a tenth, falls on both sides of each ratio. Beside it the two medians and the middle half of
// each one's starts, which say how widely single starts spread.
Figure ratioFigure(const QString &name, const std::vector<double> &program,
                   const std::vector<double> &floor, double goal, const QString &unit, double scale,
                   int decimals, int runs, std::uint32_t seed)
{
    const auto number = [&](double value) { return QString::number(value / scale, 'f', decimals); };
    const auto middleHalf = [&](const std::vector<double> &samples) {
        return number(percentile(samples, 25)) + QStringLiteral("–") + number(percentile(samples, 75));
    };
    std::vector<double> ratios;
    for (std::size_t i = 0; i < std::min(program.size(), floor.size()); ++i)
        ratios.push_back(program[i] / floor[i]);
    const double ratio = median(ratios);
    return {QStringLiteral("%1 (median of %2 rounds' ratios, interleaved, seed %3)").arg(name).arg(runs).arg(seed),
            QStringLiteral("%4× (medians %1 %3 vs %2 %3; middle half %5 vs %6 %3)")
                .arg(number(median(program)), number(median(floor)), unit,
                     QString::number(ratio, 'f', 2), middleHalf(program), middleHalf(floor)),
            QStringLiteral("≤ %1×").arg(goal),
            Figure::judge(ratio <= goal)};
}

} // namespace

Figures measureStartup(const StartupPrograms &programs, int runs, std::uint32_t seed)
{
    const QString timeName = kTimeName.arg(kEmptyName);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return {failedFigure(timeName, QStringLiteral("needs an X display (scripts/bench.sh starts Xvfb)"))};
    MapWatcher watcher;
    if (!watcher.isValid())
        return {failedFigure(timeName, watcher.errorString())};
    SimulatorProcess simulator(programs.simulator);
    if (!simulator.isRunning())
        return {failedFigure(timeName, simulator.errorString())};

    Subject program {programs.program, QStringLiteral("Recepcion Serial"), true, {}, {}, 0, {}};
    Subject empty {programs.emptyWindow, QStringLiteral("recepcion-emptywindow"), false, {}, {}, 0, {}};
    Subject controls {programs.controlsWindow, QStringLiteral("recepcion-controlswindow"), true, {}, {}, 0, {}};
    std::array<Subject *, 3> order {&program, &empty, &controls};
    // A person starts the program once, after other programs, never twenty times in a row with its
    // libraries warm from the start before. So each round starts every subject once, in an order
    // shuffled afresh: no subject keeps one predecessor, none follows itself, and a change in the
    // machine's load falls on all three. The seed is printed so that a run's orders can be replayed.
    // One uncounted round first fills the file cache.
    std::mt19937 shuffle(seed);
    std::fprintf(stderr, "startup: %d rounds of %zu starts, shuffled with seed %u\n", runs,
                 order.size(), seed);
    for (int round = -1; round < runs; ++round) {
        const bool counted = round >= 0;
        std::shuffle(order.begin(), order.end(), shuffle);
        for (Subject *subject : order) {
            launch(*subject, watcher, simulator.path(), counted);
            if (!subject->error.isEmpty())
                return {failedFigure(timeName, subject->error)};
        }
        std::fprintf(stderr, ".");
    }
    std::fprintf(stderr, "\n");

    Figures figures {
        ratioFigure(kTimeName.arg(kEmptyName), program.startupMs, empty.startupMs, kEmptyGoal,
                    QStringLiteral("ms"), 1, 1, runs, seed),
        ratioFigure(kMemoryName.arg(kEmptyName), program.peakKiB, empty.peakKiB, kEmptyGoal,
                    QStringLiteral("MiB"), 1024, 1, runs, seed),
        ratioFigure(kTimeName.arg(kControlsName), program.startupMs, controls.startupMs,
                    kControlsTimeGoal, QStringLiteral("ms"), 1, 1, runs, seed),
        ratioFigure(kMemoryName.arg(kControlsName), program.peakKiB, controls.peakKiB,
                    kControlsMemoryGoal, QStringLiteral("MiB"), 1024, 1, runs, seed),
    };
    if (program.unclean + empty.unclean + controls.unclean > 0) {
        figures.append({QStringLiteral("Starts that did not end cleanly on their own"),
                        QStringLiteral("%1 of the program, %2 of the empty window, %3 of the window "
                                       "with the same controls")
                            .arg(program.unclean)
                            .arg(empty.unclean)
                            .arg(controls.unclean),
                        QStringLiteral("0"), Figure::Met::No});
    }
    return figures;
}
