/*
 * Times whole runs of the program's query mode and of a pyserial script against one simulated
 * device behind one ser2net, and turns the samples into figures. What the runs need is checked or
 * started first, and a missing piece ends the measurement with a single failed figure. A Subject
 * then holds one command line and its samples; runOnce launches it, one run at a time, after
 * waiting until the server has let the device go. Figures are worked out only after the last
 * round, since the runs of many exchanges are also set against the medians of the single queries.
 */
#include "networkfigure.h"

#include "childprocess.h"
#include "ser2netserver.h"
#include "simulatorprocess.h"
#include "statistics.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Both sides are given this count, and perExchange divides by one less than it, so it has to stay
// above 1.
constexpr int kExchanges = 100;
// A run of 100 exchanges with the query's own pause between them takes about 8 s.
constexpr auto kEndTimeout = 30s;
// pyserial's rfc2217:// open waits 3 s for an answer about DTR that ser2net does not send on a
// pseudo-terminal, then fails: a few runs show it, more would only lengthen the bench.
constexpr int kFailingRuns = 3;
// Ours is not to be slower than pyserial for one query.
constexpr double kGoal = 1.0;

// ser2net lets the device go a moment after a connection ends, and a connection that comes
// sooner, on either of its ports, is told "Port's device already in use". The device is free
// again once the server holds no descriptor of it.
bool serverHolds(qint64 server, const QString &device)
{
    const QString fds = QStringLiteral("/proc/%1/fd").arg(server);
    // The entries are links, and one that leads to a device is listed only with QDir::System. If
    // the server has ended there is no folder to list, and the answer is false.
    for (const QFileInfo &fd : QDir(fds).entryInfoList(QDir::Files | QDir::System)) {
        if (fd.symLinkTarget() == device)
            return true;
    }
    return false;
}

// Until the server lets the device go, outside the time measured: a query started sooner would
// be turned away.
void waitForDevice(qint64 server, const QString &device)
{
    // After 5 s the wait ends without an error and the run goes ahead; if the server still turns
    // it away, that shows as a failed run.
    QDeadlineTimer deadline(5000);
    while (serverHolds(server, device) && !deadline.hasExpired())
        std::this_thread::sleep_for(1ms);
}

// What the runs share. One error file is enough for all of them because no two runs overlap.
struct Line
{
    qint64 server;
    QString device;
    QString errorFile;
};

// One command line with the samples of its runs. The times of failed runs are kept apart, so that
// they do not enter the median of the good ones.
struct Subject
{
    std::string program;
    std::vector<std::string> arguments;
    std::vector<double> okMs;
    std::vector<double> failedMs;
    // The last line that a failed run wrote on its standard error.
    QString lastError;
};

QString lastLine(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Splitting an empty text still gives one empty element, so last() is valid for a run that
    // wrote nothing.
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    return QString::fromLocal8Bit(lines.last().trimmed());
}

// Adds exactly one sample per call, to okMs or to failedMs, on every path. The sizes of the two
// lists therefore add up to the number of runs made, which the figures use as their total.
void runOnce(Subject &subject, const Line &line)
{
    waitForDevice(line.server, line.device);
    const QByteArray errorPath = QFile::encodeName(line.errorFile);
    // Emptied for each run, so that lastLine does not pick up the message of an earlier one.
    const int error = ::open(errorPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ChildProcess::Spawn spawn;
    spawn.program = subject.program;
    spawn.arguments = subject.arguments;
    spawn.standardError = error;
    // The clock starts after the wait for the device and stops once the process has been reaped,
    // so starting, connecting, exchanging and exiting all count.
    const Clock::time_point start = Clock::now();
    const std::optional<pid_t> pid = ChildProcess::start(spawn);
    if (error >= 0)
        ::close(error);
    if (!pid) {
        // A program that could not be started has no time to note; the 0 only makes the failure
        // count. lastError stays as it was.
        subject.failedMs.push_back(0);
        return;
    }
    const ChildProcess::End end = ChildProcess::reap(*pid, kEndTimeout);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // The status is looked at only when it is known and the process ended by itself. A run that
    // ends in time but with an exit code other than 0 is still a failure.
    if (end.known && !end.forced && WIFEXITED(end.status) && WEXITSTATUS(end.status) == 0) {
        subject.okMs.push_back(ms);
        return;
    }
    subject.failedMs.push_back(ms);
    subject.lastError = end.forced ? QStringLiteral("ended by the bench after %1 s").arg(kEndTimeout.count())
                                   : lastLine(line.errorFile);
}

QString ms(double value)
{
    // Fewer decimals as the value grows: 0.456 gives 0.46, 45.67 gives 45.7 and 812.3 gives 812. A
    // negative difference is below 1 too, so it gets two decimals.
    return grouped(value, value < 1 ? 2 : value < 100 ? 1 : 0) + QStringLiteral(" ms");
}

QString middleHalf(const std::vector<double> &samples)
{
    // From the 25th to the 75th percentile, without a unit: the callers' texts add it after the
    // second range.
    return grouped(percentile(samples, 25), 1) + QStringLiteral("–") + grouped(percentile(samples, 75), 1);
}

bool complete(const Subject &subject)
{
    // One failed run among twenty is enough to make the subject incomplete, and so is having no
    // runs at all. Medians taken behind this check therefore have at least one sample.
    return subject.failedMs.empty() && !subject.okMs.empty();
}

QString failures(const Subject &ours, const Subject &theirs)
{
    QString why = QStringLiteral("%1 of the program's runs and %2 of pyserial's failed")
                      .arg(ours.failedMs.size())
                      .arg(theirs.failedMs.size());
    for (const Subject *subject : {&ours, &theirs}) {
        if (!subject->lastError.isEmpty())
            why += QStringLiteral("; ") + subject->lastError;
    }
    return why;
}

// Ours against theirs, by their medians, with the middle half of each.
Figure comparison(const QString &name, const Subject &ours, const Subject &theirs, bool judged)
{
    if (!complete(ours) || !complete(theirs))
        return failedFigure(name, failures(ours, theirs));
    // Below 1 ours is the quicker: 40 ms against 50 ms gives 0.80×. The goal is judged on the
    // unrounded ratio, so 1.004 is printed as 1.00× and still misses it.
    const double a = median(ours.okMs);
    const double b = median(theirs.okMs);
    return {name,
            QStringLiteral("%1 vs %2 = %3× (middle half %4 vs %5 ms)")
                .arg(ms(a), ms(b), grouped(a / b, 2), middleHalf(ours.okMs), middleHalf(theirs.okMs)),
            judged ? QStringLiteral("≤ %1× (not slower)").arg(grouped(kGoal, 1)) : QStringLiteral("—"),
            judged ? Figure::judge(a / b <= kGoal) : Figure::Met::NoGoal};
}

// A run of many exchanges against the single query: what each exchange after the first costs.
QString perExchange(const Subject &many, const Subject &one)
{
    // The subtraction takes out the start, the connection, the first exchange and the exit, which
    // both runs have. With medians of 8100 ms and 100 ms, 8000 / 99 gives 80.8 ms.
    const double each = (median(many.okMs) - median(one.okMs)) / (kExchanges - 1);
    return QStringLiteral("%1 (%2 an exchange after the first)").arg(ms(median(many.okMs)), ms(each));
}

Figure exchanges(const QString &name, const Subject &ours, const Subject &oursOne, const Subject &theirs,
                 const Subject &theirsOne)
{
    // The single queries come first because perExchange takes their medians; without them the runs
    // of many exchanges cannot be split up, even if they all went well.
    if (!complete(oursOne) || !complete(theirsOne))
        return failedFigure(name, QStringLiteral("the single queries it is set against failed"));
    if (!complete(ours) || !complete(theirs))
        return failedFigure(name, failures(ours, theirs));
    return {name,
            QStringLiteral("%1 vs %2 = %3× (middle half %4 vs %5 ms)")
                .arg(perExchange(ours, oursOne), perExchange(theirs, theirsOne),
                     grouped(median(ours.okMs) / median(theirs.okMs), 2), middleHalf(ours.okMs),
                     middleHalf(theirs.okMs)),
            QStringLiteral("—"), Figure::Met::NoGoal};
}

// Turn about within each pair, so that whatever else the machine does falls on both alike.
void inTurns(int round, Subject &first, Subject &second, const Line &line)
{
    // Round 0 runs first and then second, round 1 the other way round, so neither always follows
    // the other.
    runOnce(round % 2 ? second : first, line);
    runOnce(round % 2 ? first : second, line);
}

} // namespace

Figures measureNetwork(const NetworkPrograms &programs, const NetworkCounts &counts)
{
    const QString name = QStringLiteral("Queries across the network");
    if (Ser2netServer::program().isEmpty())
        return {failedFigure(name, QStringLiteral("ser2net is missing (scripts/install-deps.sh installs it)"))};
    ChildProcess::Spawn probe;
    probe.program = programs.python.toStdString();
    probe.arguments = {"-c", "import serial"};
    // Asks the same interpreter that will run the script. Any result but 0, a time-out included,
    // is reported as pyserial missing.
    if (ChildProcess::run(probe, 10s) != 0) {
        return {failedFigure(name, QStringLiteral("%1 has no pyserial (Debian: python3-serial)")
                                       .arg(programs.python))};
    }
    // Declared before the server and so destroyed after it: the device is still there while the
    // server is taken down.
    const SimulatorProcess device(programs.simulator);
    if (!device.isRunning())
        return {failedFigure(name, device.errorString())};
    Ser2netServer server;
    // ser2net forwards a serial character at once rather than waiting for more behind it.
    if (!server.start(device.path(), {QStringLiteral("chardelay: false")}))
        return {failedFigure(name, server.errorString())};
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return {failedFigure(name, QStringLiteral("no folder for the runs' messages"))};
    // The links under /proc name resolved paths, so serverHolds would find no match if the
    // device's path were itself a link and were passed on as it is.
    const Line line {server.pid(), QFileInfo(device.path()).canonicalFilePath(),
                     scratch.filePath(QStringLiteral("stderr"))};

    const std::string telnet = QStringLiteral("rfc2217://127.0.0.1:%1").arg(server.telnetPort()).toStdString();
    const std::string raw = QStringLiteral("socket://127.0.0.1:%1").arg(server.rawPort()).toStdString();
    const std::string program = programs.program.toStdString();
    const std::string python = programs.python.toStdString();
    const std::string script = programs.pyserialScript.toStdString();
    const std::string many = std::to_string(kExchanges);
    // Single queries and runs of many exchanges share these arguments and differ only in what
    // `more` appends, so that perExchange subtracts like from like.
    const auto query = [&](const std::string &port, std::vector<std::string> more = {}) {
        std::vector<std::string> arguments {"--consultar", "--puerto", port, "--bytes", "2"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return Subject {program, arguments, {}, {}, {}};
    };
    const auto pyserial = [&](const std::string &url, const std::string &rounds) {
        return Subject {python, {script, url, rounds}, {}, {}, {}};
    };
    // pyserial waits for no answer about the modem lines with ?ign_set_control.
    const std::string telnetIgnoring = telnet + "?ign_set_control";
    const std::vector<std::string> veces {"--veces", many, "--intervalo", "0"};
    const std::vector<std::string> vecesPausa {"--veces", many, "--intervalo", "0", "--pausa", "1"};

    Subject oursTelnet = query(telnet);
    Subject oursRaw = query(raw);
    Subject theirsTelnet = pyserial(telnetIgnoring, "1");
    Subject theirsTelnetAsIs = pyserial(telnet, "1");
    Subject theirsRaw = pyserial(raw, "1");
    Subject oursTelnetMany = query(telnet, veces);
    Subject oursTelnetManyPausa = query(telnet, vecesPausa);
    Subject oursRawMany = query(raw, veces);
    Subject oursRawManyPausa = query(raw, vecesPausa);
    Subject theirsTelnetMany = pyserial(telnetIgnoring, many);
    Subject theirsRawMany = pyserial(raw, many);

    // One run of each first, unmeasured, so that neither pays for the files being read from disk.
    for (Subject warm : {oursRaw, theirsRaw})
        runOnce(warm, line);
    // The warm-up runs worked on copies of their subjects, so their samples are not in the lists
    // filled here. The pyserial runs without the option stop after the first kFailingRuns rounds,
    // or sooner if there are fewer rounds.
    for (int i = 0; i < counts.queryRuns; ++i) {
        inTurns(i, oursTelnet, theirsTelnet, line);
        inTurns(i, oursRaw, theirsRaw, line);
        if (i < kFailingRuns)
            runOnce(theirsTelnetAsIs, line);
    }
    // The runs with a pause have no pyserial counterpart of their own: they follow each pair and
    // are later set against the same pyserial samples as the runs without it.
    for (int i = 0; i < counts.exchangeRuns; ++i) {
        inTurns(i, oursTelnetMany, theirsTelnetMany, line);
        runOnce(oursTelnetManyPausa, line);
        inTurns(i, oursRawMany, theirsRawMany, line);
        runOnce(oursRawManyPausa, line);
    }

    const QString single = QStringLiteral("(median of %1, interleaved)").arg(counts.queryRuns);
    const QString rounds = QStringLiteral("(median of %1, interleaved)").arg(counts.exchangeRuns);
    Figures figures;
    figures.append(comparison(
        QStringLiteral("One query over `rfc2217://` (ser2net, `chardelay: false`), `--bytes 2`, exec to exit, "
                       "program vs pyserial 3.5 with `?ign_set_control` %1").arg(single),
        oursTelnet, theirsTelnet, true));
    const QString asIsName =
        QStringLiteral("pyserial's query over `rfc2217://` as it is, without `?ign_set_control` (%1 runs)")
            .arg(theirsTelnetAsIs.okMs.size() + theirsTelnetAsIs.failedMs.size());
    // This subject does not go through comparison, because its failure is a result to show, with
    // its count, time and message, rather than a reason to drop the figure.
    if (theirsTelnetAsIs.failedMs.empty() && !theirsTelnetAsIs.okMs.empty()) {
        figures.append({asIsName, QStringLiteral("%1, median").arg(ms(median(theirsTelnetAsIs.okMs))),
                        QStringLiteral("—"), Figure::Met::NoGoal});
    } else {
        // Only the failed runs enter this median. The message goes in with the last arg() call,
        // which fills both its places in one pass, so a % sign in the message is not taken for a
        // place.
        figures.append({asIsName,
                        QStringLiteral("fails in %1 of %2 runs, after %3 (median): %4")
                            .arg(theirsTelnetAsIs.failedMs.size())
                            .arg(theirsTelnetAsIs.okMs.size() + theirsTelnetAsIs.failedMs.size())
                            .arg(ms(median(theirsTelnetAsIs.failedMs)), theirsTelnetAsIs.lastError),
                        QStringLiteral("—"), Figure::Met::NoGoal});
    }
    figures.append(comparison(
        QStringLiteral("One query over `socket://`, `--bytes 2`, exec to exit, program vs pyserial %1").arg(single),
        oursRaw, theirsRaw, true));
    // Left out when either side is incomplete, as the comparisons above already report the
    // failures. Medians of 62.0 ms and 41.5 ms would give 20.5 ms.
    if (complete(oursTelnet) && complete(oursRaw)) {
        figures.append({QStringLiteral("The `rfc2217://` query less the `socket://` one (medians): the server's "
                                       "answers to the line's settings, against the 20 ms that a `socket://` "
                                       "line waits after connecting"),
                        ms(median(oursTelnet.okMs) - median(oursRaw.okMs)), QStringLiteral("—"),
                        Figure::Met::NoGoal});
    }
    // The single queries passed along have to be those of the same port, or the cost of connecting
    // would not cancel out. The first arg() fills every %1 in the name, the second fills %2.
    figures.append(exchanges(
        QStringLiteral("%1 exchanges over `rfc2217://`, `--veces %1 --intervalo 0`, program vs pyserial with "
                       "`?ign_set_control` making %1 rounds %2").arg(kExchanges).arg(rounds),
        oursTelnetMany, oursTelnet, theirsTelnetMany, theirsTelnet));
    figures.append(exchanges(
        QStringLiteral("The same with `--pausa 1` %1").arg(rounds),
        oursTelnetManyPausa, oursTelnet, theirsTelnetMany, theirsTelnet));
    figures.append(exchanges(
        QStringLiteral("%1 exchanges over `socket://`, `--veces %1 --intervalo 0`, program vs pyserial making %1 "
                       "rounds %2").arg(kExchanges).arg(rounds),
        oursRawMany, oursRaw, theirsRawMany, theirsRaw));
    figures.append(exchanges(
        QStringLiteral("The same with `--pausa 1` %1").arg(rounds),
        oursRawManyPausa, oursRaw, theirsRawMany, theirsRaw));
    return figures;
}
