// recepcion-sim: plays the serial device that answers FE 18, over a pseudo-terminal (or a
// real serial device), so the program, its tests and benchmarks can run without hardware.
// One poll loop: read the line, run the timed actions that are due, write what is pending.

#include "line.h"
#include "options.h"
#include "peersettings.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <iterator>
#include <map>
#include <numeric>
#include <random>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

volatile sig_atomic_t g_stopRequested = 0;

void onStopSignal(int)
{
    g_stopRequested = 1;
}

// The slave whose output --hold-output holds, for the signal that lets it go.
volatile sig_atomic_t g_heldSlave = -1;

void onReleaseSignal(int)
{
    // tcflow() is safe in a signal handler.
    if (g_heldSlave >= 0)
        tcflow(g_heldSlave, TCOON);
}

// Plain write() with no stdio buffer, so a test polling the file sees every line, and
// every sent byte, as soon as it exists.
class Sink {
public:
    Sink() = default;
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink()
    {
        if (m_owned)
            close(m_fd);
    }

    bool open(const std::string &path)
    {
        m_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_owned = m_fd >= 0;
        if (!m_owned)
            std::fprintf(stderr, "recepcion-sim: %s: %s\n", path.c_str(), std::strerror(errno));
        return m_owned;
    }
    void use(int fd) { m_fd = fd; }
    bool isOpen() const { return m_fd >= 0; }
    bool isStderr() const { return m_fd == STDERR_FILENO; }

    void write(const void *data, std::size_t size)
    {
        const auto *p = static_cast<const char *>(data);
        while (m_fd >= 0 && size > 0) {
            const ssize_t n = ::write(m_fd, p, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return; // losing the log must not take the device down
            p += n;
            size -= static_cast<std::size_t>(n);
        }
    }
    void line(std::string text)
    {
        text += '\n';
        write(text.data(), text.size()); // one write per line, so lines never interleave
    }

private:
    int m_fd = -1;
    bool m_owned = false;
};

class Simulator {
public:
    Simulator(const Options &options, Line &line, Sink &log, Sink &sent)
        : m_o(options), m_line(line), m_log(log), m_sent(sent),
          m_replyRng(options.randomSeed.value_or(0)),
          // Separate engine: the replies then depend only on the seed and the request
          // number, not on how requests happened to interleave with unasked output.
          m_unaskedRng(options.randomSeed.value_or(0) ^ 0x9E3779B9u)
    {
    }

    int run(const sigset_t &waitMask)
    {
        m_start = m_replyFree = Clock::now();
        scheduleStartActions();

        while (!m_finished && !g_stopRequested) {
            pollfd fds[2] = {};
            nfds_t count = 0;
            const bool wantWrite = !m_closing && !m_out.empty();
            fds[count++] = {m_line.fd, static_cast<short>(POLLIN | (wantWrite ? POLLOUT : 0)), 0};
            if (m_o.stdinEof)
                fds[count++] = {STDIN_FILENO, POLLIN, 0};

            timespec timeout{};
            timespec *wait = nullptr;
            if (!m_schedule.empty()) {
                const auto left = std::max(Clock::duration::zero(), m_schedule.begin()->first - Clock::now());
                const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
                timeout.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
                timeout.tv_nsec = static_cast<long>(ns % 1'000'000'000);
                wait = &timeout;
            }
            // ppoll with the stop signals unblocked only while waiting: a signal can then
            // never slip in between checking g_stopRequested and going to sleep.
            if (ppoll(fds, count, wait, &waitMask) < 0) {
                if (errno == EINTR)
                    continue;
                fail("poll", std::strerror(errno));
                break;
            }
            if (fds[0].revents & (POLLIN | POLLERR | POLLHUP | POLLNVAL))
                readLine();
            if (!m_finished && m_o.stdinEof && fds[1].revents)
                readStdin();
            if (!m_finished)
                runDueActions();
            if (!m_finished && !m_closing && !m_out.empty())
                writePending();
        }
        return m_exitCode;
    }

private:
    // What waits to be written, in order. Close sits in the queue so that "close after
    // answering N requests" happens only once that answer is really on the line.
    struct Pending {
        enum class Kind { Bytes, Flood, Close } kind;
        Bytes bytes;
        std::uint64_t done = 0;
        std::uint64_t floodTotal = 0;
    };
    using Action = std::function<void(Clock::time_point due)>;

    void at(Clock::time_point when, Action action) { m_schedule.emplace(when, std::move(action)); }
    void send(Bytes bytes) { m_out.push_back({Pending::Kind::Bytes, std::move(bytes)}); }

    void scheduleStartActions()
    {
        if (m_o.randomSeed) {
            m_log.line("seed " + std::to_string(*m_o.randomSeed));
            at(m_start + randomUnaskedPause(), [this](Clock::time_point due) { sendRandomUnasked(due); });
        }
        const auto unaskedStart = m_start + milliseconds(m_o.unaskedAfterMs);
        if (!m_o.unasked.empty())
            at(unaskedStart, [this](Clock::time_point due) { sendUnasked(due); });
        if (m_o.floodBytes > 0)
            at(unaskedStart, [this](Clock::time_point) {
                m_out.push_back({Pending::Kind::Flood, {}, 0, m_o.floodBytes});
            });
        if (m_o.closeAfterMs)
            at(m_start + milliseconds(*m_o.closeAfterMs), [this](Clock::time_point) { closeLineNow(); });
        if (m_o.logSettings)
            at(m_start, [this](Clock::time_point due) { logSettings(due); });
    }

    // A pty tells its master nothing when the other end changes the settings: they are looked
    // at every 50 ms.
    void logSettings(Clock::time_point due)
    {
        const std::string settings = lineSettings(m_line.fd);
        if (!settings.empty() && settings != m_settings) {
            m_settings = settings;
            m_log.line("settings: " + settings);
        }
        at(due + milliseconds(50), [this](Clock::time_point next) { logSettings(next); });
    }

    void runDueActions()
    {
        const auto now = Clock::now();
        while (!m_finished && !m_schedule.empty() && m_schedule.begin()->first <= now) {
            auto node = m_schedule.extract(m_schedule.begin());
            node.mapped()(node.key());
        }
    }

    void readLine()
    {
        std::uint8_t buffer[4096];
        const ssize_t n = read(m_line.fd, buffer, sizeof buffer);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n <= 0) {
            // Cannot happen on our pty while we hold the slave open; on --device it is
            // the adapter going away.
            fail("read", n == 0 ? "end of file" : std::strerror(errno));
            return;
        }
        m_log.line("rx: " + toHex(buffer, static_cast<std::size_t>(n)));
        for (ssize_t i = 0; i < n; ++i) {
            // Carried across reads: the request may arrive split as FE | 18. Bytes that make
            // a request are not the start of the next one.
            m_heard.push_back(buffer[i]);
            if (m_heard.size() > m_o.request.size())
                m_heard.erase(m_heard.begin());
            if (m_heard == m_o.request) {
                m_heard.clear();
                onRequest();
            }
        }
    }

    void readStdin()
    {
        char buffer[4096];
        const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
        if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
            m_finished = true; // the parent is gone: go with it
    }

    void onRequest()
    {
        if (m_closing)
            return; // the device is being unplugged: no more answers
        ++m_requests;
        const bool last = m_o.closeAfterRequests && m_requests == *m_o.closeAfterRequests;
        if (m_o.silent) {
            if (last)
                m_out.push_back({Pending::Kind::Close, {}});
            return;
        }
        std::vector<Bytes> pieces;
        std::vector<unsigned> gapsMs;
        if (m_o.randomSeed)
            makeRandomReply(pieces, gapsMs);
        else
            makeReply(pieces, gapsMs);

        // A reply starts only after the previous one is out, like a device that handles
        // one request at a time; otherwise delayed or piecewise replies would interleave.
        auto when = std::max(Clock::now() + milliseconds(m_o.delayMs), m_replyFree);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            const bool closeAfterThis = last && i + 1 == pieces.size();
            at(when, [this, piece = std::move(pieces[i]), closeAfterThis](Clock::time_point) mutable {
                send(std::move(piece));
                if (closeAfterThis)
                    m_out.push_back({Pending::Kind::Close, {}});
            });
            if (i < gapsMs.size())
                when += milliseconds(gapsMs[i]);
        }
        m_replyFree = when;
    }

    void makeReply(std::vector<Bytes> &pieces, std::vector<unsigned> &gapsMs) const
    {
        const std::size_t size = m_o.reply.size();
        const std::size_t count = std::min<std::size_t>(m_o.pieces, size);
        std::size_t offset = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t length = size / count + (i < size % count ? 1 : 0);
            pieces.emplace_back(m_o.reply.begin() + static_cast<std::ptrdiff_t>(offset),
                                m_o.reply.begin() + static_cast<std::ptrdiff_t>(offset + length));
            offset += length;
        }
        gapsMs.assign(count - 1, m_o.gapMs);
    }

    void makeRandomReply(std::vector<Bytes> &pieces, std::vector<unsigned> &gapsMs)
    {
        const unsigned length = uniform(m_replyRng, 1, 64);
        Bytes reply(length);
        for (auto &byte : reply)
            byte = static_cast<std::uint8_t>(uniform(m_replyRng, 0, 255));
        const unsigned count = uniform(m_replyRng, 1, std::min(4u, length));

        // count - 1 distinct cut positions inside the reply, in increasing order.
        std::vector<unsigned> positions(length - 1);
        std::iota(positions.begin(), positions.end(), 1u);
        std::vector<unsigned> cuts;
        std::sample(positions.begin(), positions.end(), std::back_inserter(cuts), count - 1, m_replyRng);
        cuts.push_back(length);

        unsigned from = 0;
        for (const unsigned to : cuts) {
            pieces.emplace_back(reply.begin() + from, reply.begin() + to);
            from = to;
        }
        for (unsigned i = 0; i + 1 < count; ++i)
            gapsMs.push_back(uniform(m_replyRng, 0, 5));
    }

    void sendUnasked(Clock::time_point due)
    {
        send(m_o.unasked);
        // From the due time, not from now, so the period does not drift.
        if (m_o.unaskedEveryMs)
            at(due + milliseconds(*m_o.unaskedEveryMs), [this](Clock::time_point next) { sendUnasked(next); });
    }

    void sendRandomUnasked(Clock::time_point due)
    {
        Bytes bytes(uniform(m_unaskedRng, 1, 16));
        for (auto &byte : bytes)
            byte = static_cast<std::uint8_t>(uniform(m_unaskedRng, 0, 255));
        send(std::move(bytes));
        at(due + randomUnaskedPause(), [this](Clock::time_point next) { sendRandomUnasked(next); });
    }

    milliseconds randomUnaskedPause() { return milliseconds(uniform(m_unaskedRng, 20, 200)); }

    static unsigned uniform(std::mt19937 &rng, unsigned min, unsigned max)
    {
        return std::uniform_int_distribution<unsigned>(min, max)(rng);
    }

    void writePending()
    {
        // Back to poll() after this much even if the line keeps taking data, so that a fast
        // reader during a flood cannot starve our reading.
        std::size_t budget = 64 * 1024;
        while (!m_out.empty() && budget > 0) {
            Pending &p = m_out.front();
            if (p.kind == Pending::Kind::Close) {
                m_out.pop_front();
                closeWhenDrained();
                return;
            }
            std::uint8_t floodChunk[4096];
            const std::uint8_t *data = nullptr;
            std::size_t size = 0;
            if (p.kind == Pending::Kind::Bytes) {
                data = p.bytes.data() + p.done;
                size = p.bytes.size() - p.done;
            } else {
                size = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof floodChunk, p.floodTotal - p.done));
                for (std::size_t i = 0; i < size; ++i)
                    floodChunk[i] = static_cast<std::uint8_t>((p.done + i) % 251);
                data = floodChunk;
            }
            size = std::min(size, budget);

            const ssize_t n = write(m_line.fd, data, size);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                return; // poll() tells us when the line takes more
            if (n < 0) {
                fail("write", std::strerror(errno));
                return;
            }
            const auto written = static_cast<std::size_t>(n);
            m_sent.write(data, written);
            if (p.kind == Pending::Kind::Bytes) {
                m_log.line("tx: " + toHex(data, written));
                if (m_o.logTaken && m_line.slaveFd >= 0)
                    checkTaken(toHex(data, written));
            }
            p.done += written;
            budget -= written;

            const std::uint64_t total = p.kind == Pending::Kind::Bytes ? p.bytes.size() : p.floodTotal;
            if (p.done == total) {
                if (p.kind == Pending::Kind::Flood)
                    m_log.line("tx: flood " + std::to_string(total) + " bytes");
                m_out.pop_front();
            }
        }
    }

    // Polling our own descriptor of the slave first moves what the master wrote into the
    // slave's input, so no input there means the program on the other end has read it all.
    void checkTaken(const std::string &hex)
    {
        pollfd slave{m_line.slaveFd, POLLIN, 0};
        if (poll(&slave, 1, 0) == 0)
            m_log.line("taken: " + hex);
        else
            at(Clock::now() + milliseconds(1), [this, hex](Clock::time_point) { checkTaken(hex); });
    }

    // Hanging up a pty discards what the program has not read yet, so closing right after
    // the last answer would lose that answer. Wait until the other side has taken it (or
    // the adapter has sent it), but not forever: the program may have the port closed.
    void closeWhenDrained()
    {
        m_closing = true;
        const auto giveUp = Clock::now() + milliseconds(1000);
        // The first look is a little later: bytes written to the master reach the slave's
        // input queue, which is what TIOCINQ counts, only after the kernel's flip buffer
        // work has run.
        at(Clock::now() + milliseconds(20), [this, giveUp](Clock::time_point) { checkDrained(giveUp); });
    }

    void checkDrained(Clock::time_point giveUp)
    {
        int queued = 0;
        const int ok = m_line.slaveFd >= 0 ? ioctl(m_line.slaveFd, TIOCINQ, &queued)
                                           : ioctl(m_line.fd, TIOCOUTQ, &queued);
        if (ok != 0 || queued == 0 || Clock::now() >= giveUp)
            closeLineNow();
        else
            at(Clock::now() + milliseconds(10), [this, giveUp](Clock::time_point) { checkDrained(giveUp); });
    }

    void closeLineNow()
    {
        std::uint64_t unsent = 0;
        for (const Pending &p : m_out)
            unsent += (p.kind == Pending::Kind::Flood ? p.floodTotal : p.bytes.size()) - p.done;
        m_out.clear();
        // Master and our slave descriptor both: only then does the program's open port see
        // the hangup an unplugged USB adapter would give.
        closeLine(m_line);
        if (unsent > 0)
            m_log.line("dropped " + std::to_string(unsent) + " unsent bytes");
        m_log.line("closed");
        m_finished = true;
    }

    void fail(const std::string &what, const std::string &why)
    {
        const std::string message = "error: " + what + ": " + why;
        m_log.line(message);
        if (!m_log.isStderr())
            std::fprintf(stderr, "recepcion-sim: %s\n", message.c_str());
        m_exitCode = 1;
        m_finished = true;
    }

    const Options &m_o;
    Line &m_line;
    Sink &m_log;
    Sink &m_sent;

    Clock::time_point m_start;
    Clock::time_point m_replyFree; // when the last scheduled reply piece goes out
    std::multimap<Clock::time_point, Action> m_schedule; // equal times run in insertion order
    std::deque<Pending> m_out;
    Bytes m_heard; // the last bytes received, as many as the request has
    std::string m_settings;
    unsigned m_requests = 0;
    std::mt19937 m_replyRng;
    std::mt19937 m_unaskedRng;
    bool m_closing = false; // waiting for the last answer to drain, see closeWhenDrained
    bool m_finished = false;
    int m_exitCode = 0;
};

} // namespace

int main(int argc, char **argv)
{
    const Options options = parseOptions(argc, argv);

    // Blocked except inside ppoll(), see Simulator::run.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigaddset(&stopSignals, s);
    sigset_t waitMask;
    sigprocmask(SIG_BLOCK, &stopSignals, &waitMask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigdelset(&waitMask, s);
    struct sigaction action{};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (const int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &action, nullptr);
    // A log or sent file on a pipe whose reader went away must not kill the device.
    signal(SIGPIPE, SIG_IGN);

    Sink log;
    if (options.logFile.empty())
        log.use(STDERR_FILENO);
    else if (!log.open(options.logFile))
        return 1;
    Sink sent;
    if (!options.sentFile.empty() && !sent.open(options.sentFile))
        return 1;

    Line line;
    if (options.device.empty() ? !openPty(line) : !openDevice(line, options.device))
        return 1;
    Symlink link;
    if (!options.link.empty() && !link.create(options.link, line.path)) {
        closeLine(line);
        return 1;
    }

    // The slave's flow belongs to its terminal, so stopping it here stops what the program on
    // the other end writes: its bytes wait on its side of the line until SIGUSR1.
    if (options.holdOutput && line.slaveFd >= 0) {
        g_heldSlave = line.slaveFd;
        struct sigaction release{};
        release.sa_handler = onReleaseSignal;
        sigemptyset(&release.sa_mask);
        release.sa_flags = SA_RESTART;
        sigaction(SIGUSR1, &release, nullptr);
        tcflow(line.slaveFd, TCOOFF);
    }

    // Only now, with everything in place: a parent may open the port as soon as it reads this.
    std::printf("%s\n", options.link.empty() ? line.path.c_str() : options.link.c_str());
    std::fflush(stdout);

    Simulator simulator(options, line, log, sent);
    const int exitCode = simulator.run(waitMask);
    closeLine(line);
    return exitCode;
}
