#include "toolkit/endsignals.h"

#include <QtGlobal>

#ifdef Q_OS_UNIX

#include "toolkit/standardstreams.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr std::array kEndSignals = {SIGTERM, SIGINT, SIGHUP};

// Written before any handler is installed and only read inside the handler.
volatile std::sig_atomic_t g_writeEnd = -1;
// Written by the handler only, once; cleared before the handlers are installed.
volatile std::sig_atomic_t g_caught = 0;
int g_readEnd = -1;
std::array<struct sigaction, kEndSignals.size()> g_former;
std::array<bool, kEndSignals.size()> g_installed = {};
QtMessageHandler g_formerHandler = nullptr;

extern "C" void onEndSignal(int signalNumber)
{
    // Only async-signal-safe calls here: the byte wakes the event loop, which does the rest.
    const int savedErrno = errno;
    if (g_caught == 0)
        g_caught = signalNumber;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(g_writeEnd, &byte, 1);
    errno = savedErrno;
}

// Qt writes its own messages to standard error through the C library, whose loop waits again
// after an interrupted write. Once an end signal has come, a message that standard error cannot
// take at once (a reader that stopped reading) is dropped, so that none holds up the end.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (g_caught != 0 && type != QtFatalMsg && !StandardStreams::detail::takesNow(STDERR_FILENO))
        return;
    g_formerHandler(type, context, message);
}

bool setFlags(int fd)
{
    // Non-blocking: a handler must never wait for room, and the reader stops at an empty pipe.
    const int status = ::fcntl(fd, F_GETFL);
    const int descriptor = ::fcntl(fd, F_GETFD);
    return status != -1 && descriptor != -1 && ::fcntl(fd, F_SETFL, status | O_NONBLOCK) != -1
        && ::fcntl(fd, F_SETFD, descriptor | FD_CLOEXEC) != -1;
}

} // namespace

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
    Q_ASSERT(g_writeEnd == -1);
    int ends[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        qWarning("EndSignals: no socket pair (%s); signals end the program at once",
                 std::strerror(errno));
        return;
    }
    if (!setFlags(ends[0]) || !setFlags(ends[1])) {
        qWarning("EndSignals: cannot set up the socket pair (%s); signals end the program at once",
                 std::strerror(errno));
        ::close(ends[0]);
        ::close(ends[1]);
        return;
    }
    g_writeEnd = ends[0];
    g_readEnd = ends[1];
    g_caught = 0;
    g_formerHandler = qInstallMessageHandler(onQtMessage);
    m_notifier = new QSocketNotifier(g_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &EndSignals::drain);

    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        struct sigaction action = {};
        action.sa_handler = onEndSignal;
        sigemptyset(&action.sa_mask);
        // No SA_RESTART: a call that would wait for ever (a write into a pipe that nobody reads)
        // must return, so that the program can end. Qt's own calls resume by themselves.
        action.sa_flags = 0;
        if (::sigaction(kEndSignals[i], nullptr, &g_former[i]) != 0)
            continue;
        // Whoever started the program asked for this signal to be ignored, as nohup does for
        // SIGHUP and a shell for SIGINT in a background job; that wish is kept.
        if (g_former[i].sa_handler == SIG_IGN)
            continue;
        g_installed[i] = ::sigaction(kEndSignals[i], &action, nullptr) == 0;
    }
}

EndSignals::~EndSignals()
{
    for (std::size_t i = 0; i < kEndSignals.size(); ++i) {
        if (g_installed[i])
            ::sigaction(kEndSignals[i], &g_former[i], nullptr);
        g_installed[i] = false;
    }
    if (g_writeEnd != -1) {
        qInstallMessageHandler(g_formerHandler);
        delete m_notifier;
        ::close(g_writeEnd);
        ::close(g_readEnd);
        g_writeEnd = -1;
        g_readEnd = -1;
    }
}

int EndSignals::caught()
{
    return g_caught;
}

void EndSignals::drain()
{
    // Several signals may have come since the last wake; one answer is enough for all of them.
    int first = 0;
    unsigned char bytes[64];
    ssize_t count;
    while ((count = ::read(g_readEnd, bytes, sizeof bytes)) > 0 || (count == -1 && errno == EINTR)) {
        if (count > 0 && first == 0)
            first = bytes[0];
    }
    if (first != 0)
        emit arrived(first);
}

#else

EndSignals::EndSignals(QObject *parent)
    : QObject(parent)
{
}

EndSignals::~EndSignals() = default;

int EndSignals::caught()
{
    return 0;
}

void EndSignals::drain()
{
}

#endif
