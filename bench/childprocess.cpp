/*
 * Starts a program with chosen descriptors and environment, then waits for it under a time limit.
 * start() turns a Spawn into file actions, argv and envp and gives back a pid; reap() polls that
 * pid until it has an End, sending signals once patience runs out; run() chains the two into one
 * int. No state is kept between calls, so a pid from start() is the caller's to reap.
 */
#include "childprocess.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char **environ;

namespace ChildProcess {

namespace {

using Clock = std::chrono::steady_clock;

// Inherited entries that extra names are dropped first, so no name appears twice: LANG=es and
// HOME=/x with extra LANG=C give HOME=/x, LANG=C.
std::vector<std::string> environmentWith(const std::map<std::string, std::string> &extra)
{
    std::vector<std::string> entries;
    for (char **e = environ; *e; ++e) {
        const std::string entry(*e);
        if (!extra.count(entry.substr(0, entry.find('='))))
            entries.push_back(entry);
    }
    for (const auto &[name, value] : extra)
        entries.push_back(name + '=' + value);
    return entries;
}

// The result points into strings, which must outlive it and stay unchanged until the spawn; the
// closing null marks the end for exec.
std::vector<char *> pointers(std::vector<std::string> &strings)
{
    std::vector<char *> result;
    for (std::string &s : strings)
        result.push_back(s.data());
    result.push_back(nullptr);
    return result;
}

std::optional<End> tryReap(pid_t pid)
{
    End end;
    const pid_t got = wait4(pid, &end.status, WNOHANG, &end.usage);
    if (got == pid)
        return end;
    // Waiting longer cannot help here, so the poll ends at once with known false instead of
    // running to the deadline.
    if (got < 0 && errno == ECHILD) {
        end.known = false;
        return end;
    }
    return std::nullopt;
}

std::optional<End> reapWithin(pid_t pid, Clock::duration timeout)
{
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        // Looking before checking the clock means even a zero timeout reaps a child that has
        // already ended.
        if (std::optional<End> end = tryReap(pid))
            return end;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

std::optional<pid_t> start(const Spawn &spawn)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (spawn.standardInput >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.standardInput, STDIN_FILENO);
    if (spawn.standardOutput >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.standardOutput, STDOUT_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    if (spawn.standardError >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.standardError, STDERR_FILENO);
    // Comes last, so a stream above whose source is itself descriptor 3 is copied before 3 is
    // overwritten.
    if (spawn.reportFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, spawn.reportFd, kReportDescriptor);

    std::vector<std::string> arguments {spawn.program};
    arguments.insert(arguments.end(), spawn.arguments.begin(), spawn.arguments.end());
    std::vector<std::string> environment = environmentWith(spawn.environment);
    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);

    pid_t pid = -1;
    // The error comes back as the return value, not in errno, hence strerror(error) below.
    const int error = posix_spawnp(&pid, spawn.program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        std::fprintf(stderr, "recepcion-bench: cannot start %s: %s\n", spawn.program.c_str(),
                     std::strerror(error));
        return std::nullopt;
    }
    return pid;
}

End reap(pid_t pid, std::chrono::milliseconds timeout)
{
    if (std::optional<End> end = reapWithin(pid, timeout))
        return *end;
    kill(pid, SIGTERM);
    std::optional<End> end = reapWithin(pid, std::chrono::seconds(2));
    if (!end) {
        kill(pid, SIGKILL);
        end = reapWithin(pid, std::chrono::hours(1));
    }
    end->forced = true;
    return *end;
}

int run(const Spawn &spawn, std::chrono::milliseconds timeout)
{
    const std::optional<pid_t> pid = start(spawn);
    if (!pid)
        return -1;
    const End end = reap(*pid, timeout);
    // Exit code 3 gives 3; a child ended by a signal gives -1, as does one that had to be forced.
    return end.known && !end.forced && WIFEXITED(end.status) ? WEXITSTATUS(end.status) : -1;
}

} // namespace ChildProcess
