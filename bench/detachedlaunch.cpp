/*
 * Starts a program as a grandchild, by way of a second run of this same executable, and brings its
 * pid and start time back through a pipe. startDetached() runs in the bench: it spawns the
 * launcher, waits for one LaunchReport and reaps the launcher. launcherMain() runs in the spawned
 * process: it forks, the parent leaves at once, and the child writes the report before its
 * execvp().
 */
#include "detachedlaunch.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kReportTimeoutMs = 10000;

// What the launcher's child tells through the report descriptor before its exec().
struct LaunchReport
{
    pid_t pid;
    // Raw steady_clock ticks. On Linux this clock is common to all processes, so the bench can
    // rebuild a time_point from them.
    Clock::rep started;
};

} // namespace

std::optional<Detached> startDetached(const Spawn &spawn)
{
    // Must be in force before the launcher leaves; otherwise the orphan would pass to another
    // process and could not be reaped here.
    if (prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        std::fprintf(stderr, "recepcion-bench: cannot become a subreaper: %s\n", std::strerror(errno));
        return std::nullopt;
    }
    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0)
        return std::nullopt;
    char self[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        ::close(report[0]);
        ::close(report[1]);
        return std::nullopt;
    }

    Spawn launcher = spawn;
    launcher.program = std::string(self, size_t(length));
    launcher.arguments = {kLaunchOption, spawn.program};
    launcher.arguments.insert(launcher.arguments.end(), spawn.arguments.begin(), spawn.arguments.end());
    launcher.reportFd = report[1];
    const std::optional<pid_t> launcherPid = start(launcher);
    ::close(report[1]);

    std::optional<Detached> detached;
    LaunchReport got {};
    pollfd ready {report[0], POLLIN, 0};
    // The bench's own write end is closed by now, so a launcher that dies without reporting causes
    // a hang-up: poll() returns early, read() gives 0 bytes, and detached stays empty.
    if (launcherPid && poll(&ready, 1, kReportTimeoutMs) > 0 && ::read(report[0], &got, sizeof got) == sizeof got)
        detached = Detached {got.pid, Clock::time_point(Clock::duration(got.started))};
    ::close(report[0]);
    if (launcherPid)
        reap(*launcherPid, std::chrono::seconds(10));
    return detached;
}

int launcherMain(int argc, char **argv)
{
    if (argc < 3)
        return 2;
    const pid_t pid = fork();
    if (pid < 0)
        return 1;
    if (pid > 0)
        return 0;
    // The child: the clock starts here, right before the program's own start.
    const LaunchReport report {getpid(), Clock::now().time_since_epoch().count()};
    if (::write(kReportDescriptor, &report, sizeof report) != sizeof report)
        _exit(126);
    ::close(kReportDescriptor);
    // The report is already out, so a failure here does not reach startDetached(); it shows as
    // exit status 127 when the pid is reaped.
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "recepcion-bench: cannot start %s: %s\n", argv[2], std::strerror(errno));
    _exit(127);
}

} // namespace ChildProcess
