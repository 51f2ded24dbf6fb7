/*
 * Times whole runs of child processes, from just before their start until they are reaped, and
 * compares the program's median with that of a minimal one doing the same query. Five subjects
 * share one simulated device: a pair that ends on silence, a pair that ends after 2 bytes, and the
 * program's bare start. runOnce() either adds a time to its subject or counts a failure, and any
 * failure in a subject spoils the figure built on it. The first pair is judged first, since the
 * last figure also needs its median.
 */
#include "queryfigure.h"

#include "childprocess.h"
#include "simulatorprocess.h"
#include "statistics.h"

#include <chrono>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The most the program may take as a multiple of the floor: a floor of 40 ms allows 60 ms.
constexpr double kGoal = 1.5;
// A reply of a known length ends at its last byte: the query then costs little more than the
// program's start.
constexpr double kCountedGoal = 3.0;
constexpr auto kEndTimeout = 10s;

// A command line and what its runs gave. wallMs holds successful runs only, so its size plus
// failed is the number of runs made.
struct Subject
{
    std::string program;
    std::vector<std::string> arguments;
    std::vector<double> wallMs;
    int failed = 0;
};

void runOnce(Subject &subject)
{
    ChildProcess::Spawn spawn;
    spawn.program = subject.program;
    spawn.arguments = subject.arguments;
    // Read before the spawn and again after the reap, so creating the process, loading it and its
    // exit all count.
    const Clock::time_point start = Clock::now();
    const std::optional<pid_t> pid = ChildProcess::start(spawn);
    if (!pid) {
        ++subject.failed;
        return;
    }
    const ChildProcess::End end = ChildProcess::reap(*pid, kEndTimeout);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The exit code means something only after a normal exit, hence the order. The floor program
    // returns 3 without a reply and 1 when the device cannot be used, so those runs never enter
    // the median as quick ones.
    if (!end.known || end.forced || !WIFEXITED(end.status) || WEXITSTATUS(end.status) != 0) {
        ++subject.failed;
        return;
    }
    subject.wallMs.push_back(ms);
}

// The middle half of the times, from the 25th to the 75th percentile. Callers make sure first that
// there are times.
QString range(const std::vector<double> &ms)
{
    return grouped(percentile(ms, 25), 1) + QStringLiteral("–") + grouped(percentile(ms, 75), 1);
}

} // namespace

Figures measureQuery(const QString &program, const QString &floor, const QString &simulator, int runs)
{
    const QString name = QStringLiteral("One query from exec to exit, program vs a minimal C program (median of %1)")
                             .arg(runs);
    // Lives until the function returns, so every run opens the same port.
    const SimulatorProcess device(simulator);
    if (!device.isRunning())
        return {failedFigure(name, device.errorString())};
    const std::string port = device.path().toStdString();
    Subject query {program.toStdString(), {"--consultar", "--puerto", port}, {}, 0};
    Subject least {floor.toStdString(), {port}, {}, 0};
    // Given a count, the floor stops at the last byte; without one it sits through two quiet gaps
    // of 20 ms. This pair therefore lacks that shared wait, and the program's own start weighs
    // more in its ratio.
    Subject counted {program.toStdString(), {"--consultar", "--puerto", port, "--bytes", "2"}, {}, 0};
    Subject leastCounted {floor.toStdString(), {port, "2"}, {}, 0};
    // What the program's start costs alone: the same binary answering --version.
    Subject start {program.toStdString(), {"--version"}, {}, 0};
    // One run of each first, unmeasured, so that neither pays for the files being read from disk.
    for (const Subject &subject : {query, least}) {
        // Running a copy keeps the warm-up's time and any failure out of the results. Two subjects
        // are enough, because the other three use the same two executables.
        Subject warm = subject;
        runOnce(warm);
    }
    // Turn about, so that whatever else the machine does falls on both alike.
    for (int i = 0; i < runs; ++i) {
        // Even rounds run the program first and odd rounds the floor, in both pairs, so neither
        // gains from its place in the order.
        runOnce(i % 2 ? least : query);
        runOnce(i % 2 ? query : least);
        runOnce(i % 2 ? leastCounted : counted);
        runOnce(i % 2 ? counted : leastCounted);
        runOnce(start);
    }
    // A single failed run rejects the comparison. The tests for empty lists cover a run count of
    // zero, which leaves nothing to take a median of.
    if (query.failed || least.failed || query.wallMs.empty() || least.wallMs.empty()) {
        return {failedFigure(name, QStringLiteral("%1 query runs and %2 floor runs did not answer")
                                       .arg(query.failed)
                                       .arg(least.failed))};
    }
    const double ours = median(query.wallMs);
    const double theirs = median(least.wallMs);
    const double ratio = ours / theirs;
    Figures figures {{name,
                       QStringLiteral("%1 ms vs %2 ms = %3× (middle half %4 vs %5 ms)")
                           .arg(grouped(ours, 1), grouped(theirs, 1), grouped(ratio, 2),
                                range(query.wallMs), range(least.wallMs)),
                       QStringLiteral("≤ %1×").arg(grouped(kGoal, 1)), Figure::judge(ratio <= kGoal)}};
    const QString countedName =
        QStringLiteral("One query with `--bytes 2` from exec to exit, program vs a minimal C program "
                       "ending at the same 2 bytes (median of %1)")
            .arg(runs);
    // Only this figure is lost here; the first comparison is already in the list.
    if (counted.failed || leastCounted.failed || counted.wallMs.empty() || leastCounted.wallMs.empty()) {
        figures.append(failedFigure(countedName, QStringLiteral("%1 query runs and %2 floor runs did not answer")
                                                     .arg(counted.failed)
                                                     .arg(leastCounted.failed)));
    } else {
        const double countedOurs = median(counted.wallMs);
        const double countedTheirs = median(leastCounted.wallMs);
        const double countedRatio = countedOurs / countedTheirs;
        figures.append({countedName,
                        QStringLiteral("%1 ms vs %2 ms = %3× (middle half %4 vs %5 ms)")
                            .arg(grouped(countedOurs, 1), grouped(countedTheirs, 1), grouped(countedRatio, 2),
                                 range(counted.wallMs), range(leastCounted.wallMs)),
                        QStringLiteral("≤ %1×").arg(grouped(kCountedGoal, 1)),
                        Figure::judge(countedRatio <= kCountedGoal)});
    }
    if (start.failed || start.wallMs.empty()) {
        figures.append(failedFigure(QStringLiteral("The program's start alone"),
                                    QStringLiteral("--version did not run")));
    } else {
        // Subtracting the start from the plain query leaves the time spent on the query itself: 48
        // ms less a start of 6 ms is 42 ms.
        const double started = median(start.wallMs);
        figures.append({QStringLiteral("The program's start alone, `recepcion-serial --version` from exec to exit "
                                       "(median of %1); the query less it")
                            .arg(runs),
                        QStringLiteral("%1 ms; %2 ms").arg(grouped(started, 1), grouped(ours - started, 1)),
                        QStringLiteral("—"), Figure::Met::NoGoal});
    }
    return figures;
}
