/*
 * Runs the simulator as a child process and learns from its first line of output which path to
 * open. An empty path means that the start failed, with the reason in m_error.
 */
#include "simulatorprocess.h"

#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

constexpr int kStartTimeoutMs = 10000;

// The first line the simulator prints, within the timeout.
QString readFirstLine(int fd)
{
    QByteArray line;
    for (;;) {
        pollfd ready {fd, POLLIN, 0};
        if (poll(&ready, 1, kStartTimeoutMs) <= 0)
            return {};
        char c = 0;
        const ssize_t n = ::read(fd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return {};
        if (c == '\n')
            return QString::fromLocal8Bit(line);
        line.append(c);
    }
}

} // namespace

SimulatorProcess::SimulatorProcess(const QString &program)
{
    int input[2] = {-1, -1};
    int output[2] = {-1, -1};
    // Close-on-exec matters for the lifeline: a child that inherited input[1] would hold its own
    // standard input open, and closing m_lifeline would bring it no end of file.
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0) {
        m_error = QStringLiteral("no pipe for the simulator");
        return;
    }
    ChildProcess::Spawn spawn;
    spawn.program = program.toStdString();
    spawn.arguments = {"--log", "/dev/null", "--stdin-eof"};
    spawn.standardInput = input[0];
    spawn.standardOutput = output[1];
    const std::optional<pid_t> pid = ChildProcess::start(spawn);
    ::close(input[0]);
    ::close(output[1]);
    // Stored before the check of pid, so the destructor closes it after a failed start too.
    m_lifeline = input[1];
    if (!pid) {
        ::close(output[0]);
        m_error = QStringLiteral("cannot start ") + program;
        return;
    }
    m_pid = *pid;
    m_path = readFirstLine(output[0]);
    ::close(output[0]);
    if (m_path.isEmpty())
        m_error = program + QStringLiteral(" printed no port within 10 s");
}

SimulatorProcess::~SimulatorProcess()
{
    if (m_lifeline >= 0)
        ::close(m_lifeline);
    // The check also guards kill(): a pid of -1 would signal every process this user may signal.
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        ChildProcess::reap(m_pid, std::chrono::seconds(5));
    }
}
