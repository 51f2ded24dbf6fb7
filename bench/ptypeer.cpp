/*
 * Plays the serial device on the master side of a pseudo-terminal, in a thread that start()
 * launches and stop() joins. The thread sleeps in poll() on the line and on a stop event, then
 * hands input to readRequests() and room for output to writeFlood(). The mode and flood size are
 * set before the thread exists and stay fixed while it runs; counts, times and failures come back
 * through atomics, so the window's thread can read them without a lock.
 */
#include "ptypeer.h"

#include "rawpty.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/eventfd.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr unsigned char kRequestFirst = 0xFE;
constexpr unsigned char kRequestSecond = 0x18;
// The flood's byte i is i % 251, the same pattern the simulator sends.
constexpr int kFloodPattern = 251;

} // namespace

PtyPeer::PtyPeer()
{
    // The master is non-blocking, with poll() doing the blocking: the thread can always be stopped.
    const RawPty pty = openRawPty();
    m_master = pty.master;
    m_slave = pty.slave;
    m_path = pty.path;
    m_error = pty.error;
    if (m_master < 0)
        return;
    m_stopEvent = eventfd(0, EFD_CLOEXEC);
}

PtyPeer::~PtyPeer()
{
    // The thread polls these descriptors, so it must be joined before they are closed.
    stop();
    for (const int fd : {m_master, m_slave, m_stopEvent}) {
        if (fd >= 0)
            ::close(fd);
    }
}

QByteArray PtyPeer::replyFor(std::int64_t request)
{
    // Low byte first: request 258 (0x0102) gives 02 01. The pairs repeat after 65536 requests.
    QByteArray reply(2, '\0');
    reply[0] = char(quint8(request & 0xFF));
    reply[1] = char(quint8((request >> 8) & 0xFF));
    return reply;
}

void PtyPeer::start(Mode mode, std::int64_t floodBytes)
{
    if (!isValid() || m_thread.joinable())
        return;
    m_mode = mode;
    m_floodTotal = floodBytes;
    m_thread = std::thread([this] { run(); });
}

void PtyPeer::stop()
{
    if (!m_thread.joinable())
        return;
    // An eventfd takes an 8-byte number; writing it wakes the poll(), which has no timeout.
    const std::uint64_t one = 1;
    if (::write(m_stopEvent, &one, sizeof one) != sizeof one)
        std::fprintf(stderr, "recepcion-bench: cannot stop the device thread\n");
    m_thread.join();
}

void PtyPeer::run()
{
    const Clock::time_point started = Clock::now();
    for (;;) {
        // Room to write is asked for only while flood bytes remain; otherwise a writable line
        // would keep waking the thread for nothing.
        const bool flooding = m_mode == Mode::Flood && m_flooded.load() < m_floodTotal;
        pollfd fds[2] = {
            {m_master, short(POLLIN | (flooding ? POLLOUT : 0)), 0},
            {m_stopEvent, POLLIN, 0},
        };
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            m_failed = true;
            return;
        }
        if (fds[1].revents)
            return;
        if (fds[0].revents & POLLIN)
            readRequests();
        if (flooding && (fds[0].revents & POLLOUT))
            writeFlood(started);
        if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
            m_failed = true;
            return;
        }
    }
}

void PtyPeer::readRequests()
{
    unsigned char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    for (ssize_t i = 0; i < n; ++i) {
        // m_afterFirst outlives the call, so a request split between two reads still counts.
        const bool request = m_afterFirst && buffer[i] == kRequestSecond;
        m_afterFirst = buffer[i] == kRequestFirst;
        if (!request)
            continue;
        m_requests = m_requests.load() + 1;
        if (m_mode != Mode::Answer)
            continue;
        const std::int64_t number = m_answered.load();
        const QByteArray reply = replyFor(number);
        // Taken just before the write, so the figure starts where the device lets go.
        m_lastAnswer = Clock::now().time_since_epoch().count();
        if (::write(m_master, reply.constData(), size_t(reply.size())) != reply.size())
            m_failed = true;
        // Stored after m_lastAnswer, so whoever sees the new count finds a time at least as
        // recent.
        m_answered = number + 1;
    }
}

void PtyPeer::writeFlood(Clock::time_point started)
{
    unsigned char chunk[4096];
    const std::int64_t done = m_flooded.load();
    const auto size = size_t(std::min<std::int64_t>(sizeof chunk, m_floodTotal - done));
    // Values follow the position in the whole flood, so a short write leaves no break: after 4096
    // bytes the next is 4096 % 251 = 80.
    for (size_t i = 0; i < size; ++i)
        chunk[i] = static_cast<unsigned char>((done + std::int64_t(i)) % kFloodPattern);
    const ssize_t n = ::write(m_master, chunk, size);
    if (n < 0) {
        // A full line is no failure; the same bytes are built again once poll() reports room.
        if (errno != EAGAIN && errno != EINTR)
            m_failed = true;
        return;
    }
    m_flooded = done + n;
    if (done + n == m_floodTotal) {
        // The time is stored before the flag, so floodTime() is ready once floodDone() is true.
        m_floodTime = (Clock::now() - started).count();
        m_floodDone = true;
    }
}
