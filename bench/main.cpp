// Figures of the program measured on its own code: the window in this process over real
// pseudo-terminals for the exchanges, the installed binary started from outside for start-up.

#include "detachedlaunch.h"
#include "exchangefigures.h"
#include "floodfigure.h"
#include "networkfigure.h"
#include "pressesfigure.h"
#include "queryfigure.h"
#include "report.h"
#include "startupfigure.h"
#include "waitcpufigure.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTextStream>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>

namespace {

// How much work each figure does. These numbers are all that --quick changes.
struct Counts
{
    int latencyExchanges;
    int throughputExchanges;
    int startupRuns;
    qint64 floodBytes;
    int heldPresses;
    int queryRuns;
    NetworkCounts network;
};

// The first two or three hundred exchanges after an idle spell run slower on the machines seen so
// far (about 100 us rather than 60, whatever the replies' characters), so even a quick run keeps
// the full count of latency samples; it costs well under a second.
constexpr Counts kFull {1000, 10000, 60, 10'000'000, 10'000, 50, {20, 5}};
// Latency, flood and held presses keep their full size; the savings come from throughput (10,000
// to 2,000), start-up rounds (60 to 3), queries (50 to 5) and the network counts.
constexpr Counts kQuick {1000, 2000, 3, 10'000'000, 10'000, 5, {3, 1}};
// Passed to the wait-cpu figure in quick and full runs alike.
constexpr std::chrono::seconds kWait(5);

// One selectable figure: name is what --only matches and what the progress line prints. run is
// called only for a chosen figure, so those left out cost nothing.
struct Measure
{
    QString name;
    std::function<Figures()> run;
};

} // namespace

// Every option is checked before the first measurement, so a mistyped seed, round count or figure
// name ends with status 2 at once rather than after minutes of work. The chosen figures then run
// one after another in this process, and their rows are printed together at the end.
int main(int argc, char *argv[])
{
    // Before anything else: the launcher is to hold as little memory as it can.
    if (argc > 1 && std::strcmp(argv[1], ChildProcess::kLaunchOption) == 0)
        return ChildProcess::launcherMain(argc, argv);
    // The in-process figures need no screen; start-up alone does, and says so when missing.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin while this is constructed, so the offscreen default has to be
    // in the environment by now.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("recepcion-bench"));
    // Windows come and go between figures; none of them is to end the bench.
    QApplication::setQuitOnLastWindowClosed(false);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Prints the program's speed and memory figures as a Markdown table."));
    parser.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("quick"), QStringLiteral("Fewer runs, for a smoke run."));
    // The names in this help text repeat those in the measures list below; a new figure has to be
    // added to both.
    const QCommandLineOption only(QStringLiteral("only"),
                                  QStringLiteral("Only these figures, comma-separated: "
                                                 "wait-cpu, latency, throughput, startup, flood, presses, query, network."),
                                  QStringLiteral("names"));
    // The default is a macro that must expand to a string literal, because QStringLiteral puts a
    // prefix on it. The same holds for the other paths given by macro.
    const QCommandLineOption program(QStringLiteral("program"), QStringLiteral("The program to start."),
                                     QStringLiteral("path"), QStringLiteral(RECEPCION_PROGRAM));
    const QCommandLineOption emptyWindow(QStringLiteral("empty-window"),
                                         QStringLiteral("The empty window to compare with."),
                                         QStringLiteral("path"), QStringLiteral(RECEPCION_EMPTY_WINDOW));
    const QCommandLineOption controlsWindow(QStringLiteral("controls-window"),
                                            QStringLiteral("The window with the program's controls to compare with."),
                                            QStringLiteral("path"), QStringLiteral(RECEPCION_CONTROLS_WINDOW));
    const QCommandLineOption simulator(QStringLiteral("simulator"), QStringLiteral("The device simulator."),
                                       QStringLiteral("path"), QStringLiteral(RECEPCION_SIMULATOR));
    const QCommandLineOption queryFloor(QStringLiteral("query-floor"),
                                        QStringLiteral("The minimal program to compare one query with."),
                                        QStringLiteral("path"), QStringLiteral(RECEPCION_QUERY_FLOOR));
    const QCommandLineOption seed(QStringLiteral("seed"),
                                  QStringLiteral("The seed of the start-up figure's shuffled orders "
                                                 "(a fresh one when not given; printed either way)."),
                                  QStringLiteral("number"));
    // The 60 and 3 in the text repeat startupRuns in kFull and kQuick and have to change with
    // them.
    const QCommandLineOption rounds(QStringLiteral("rounds"),
                                    QStringLiteral("The start-up figure's rounds (60, or 3 with --quick)."),
                                    QStringLiteral("count"));
    // Debian's own python3 by its path: the one first on PATH may be another, without python3-serial.
    const QCommandLineOption python(QStringLiteral("python"),
                                    QStringLiteral("The Python with pyserial that the network figure compares with."),
                                    QStringLiteral("path"), QStringLiteral("/usr/bin/python3"));
    parser.addOptions({quick, only, program, emptyWindow, controlsWindow, simulator, queryFloor, python, seed, rounds});
    // Handles --help and unknown options by itself, ending the process there, so the code below
    // sees only options that parsed.
    parser.process(app);
    // Starts true because toUInt() sets it only when a seed was given; a random seed leaves it
    // alone. With --seed 4294967296 the value does not fit 32 bits, it turns false and the run
    // ends with 2.
    bool seedRead = true;
    const std::uint32_t startupSeed =
        parser.isSet(seed) ? parser.value(seed).toUInt(&seedRead) : std::random_device()();
    if (!seedRead) {
        std::fprintf(stderr, "recepcion-bench: the seed must be a number from 0 to 4294967295\n");
        return 2;
    }

    Counts counts = parser.isSet(quick) ? kQuick : kFull;
    // Applied after the quick or full choice, so --quick --rounds 10 gives ten start-up rounds and
    // keeps the quick counts for the rest.
    if (parser.isSet(rounds)) {
        bool roundsRead = false;
        counts.startupRuns = parser.value(rounds).toInt(&roundsRead);
        // Both tests are needed: "abc" fails to parse, while "0" and "-2" parse but leave nothing
        // to run.
        if (!roundsRead || counts.startupRuns < 1) {
            std::fprintf(stderr, "recepcion-bench: the rounds must be a whole number from 1\n");
            return 2;
        }
    }
    const StartupPrograms startup {parser.value(program), parser.value(emptyWindow),
                                   parser.value(controlsWindow), parser.value(simulator)};
    // The order here is the order of measuring and of the rows in the table. The lambdas hold
    // references to main's locals (counts, parser, startup), so they must not outlive this
    // function.
    const QList<Measure> measures {
        {QStringLiteral("wait-cpu"), [] { return measureWaitCpu(kWait); }},
        {QStringLiteral("latency"), [&] { return measureLatency(counts.latencyExchanges); }},
        {QStringLiteral("throughput"), [&] { return measureThroughput(counts.throughputExchanges); }},
        {QStringLiteral("startup"), [&] { return measureStartup(startup, counts.startupRuns, startupSeed); }},
        {QStringLiteral("flood"), [&] { return measureFlood(counts.floodBytes); }},
        {QStringLiteral("presses"), [&] { return measureHeldPresses(counts.heldPresses); }},
        {QStringLiteral("query"), [&] {
             return measureQuery(parser.value(program), parser.value(queryFloor), parser.value(simulator),
                                 counts.queryRuns);
         }},
        {QStringLiteral("network"), [&] {
             return measureNetwork({parser.value(program), parser.value(simulator), parser.value(python),
                                    QStringLiteral(RECEPCION_PYSERIAL_QUERY)},
                                   counts.network);
         }},
    };

    // Without --only the value is empty and so is the list, which means every figure. Skipping
    // empty parts makes "latency,,flood" two names.
    QStringList chosen = parser.value(only).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &name : chosen) {
        // An unknown name is refused here because the loop below would pass over it silently and
        // print a table lacking that figure.
        if (std::none_of(measures.begin(), measures.end(), [&](const Measure &m) { return m.name == name; })) {
            std::fprintf(stderr, "recepcion-bench: no figure named \"%s\"\n", qPrintable(name));
            return 2;
        }
    }

    Figures figures;
    for (const Measure &m : measures) {
        // Walking the measures rather than the chosen names means "flood,latency" still runs
        // latency first, and a name given twice runs once.
        if (!chosen.isEmpty() && !chosen.contains(m.name))
            continue;
        // Progress goes to standard error, so standard output holds just the table and the machine
        // line and can be redirected into a document.
        std::fprintf(stderr, "recepcion-bench: measuring %s\n", qPrintable(m.name));
        figures.append(m.run());
    }

    // The stream buffers its text and writes it out when destroyed on return. A missed goal or a
    // failed figure shows in the table, while the exit status stays 0.
    QTextStream out(stdout);
    out << markdownTable(figures) << '\n' << machineLine() << '\n';
    return 0;
}
