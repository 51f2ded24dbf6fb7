#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

// Starting and reaping the programs the bench measures from outside.
namespace ChildProcess {

struct Spawn
{
    std::string program;
    std::vector<std::string> arguments;
    // Set in the child's environment on top of the bench's own.
    std::map<std::string, std::string> environment;
    // The child's standard input and output; -1 keeps the bench's own, stdout goes to
    // /dev/null unless given.
    int standardInput = -1;
    int standardOutput = -1;
    // The child's standard error; -1 keeps the bench's own.
    int standardError = -1;
    // Given to the child as descriptor kReportDescriptor.
    int reportFd = -1;
};

constexpr int kReportDescriptor = 3;

// The child's id, or nothing (with the reason on standard error) when it could not start.
std::optional<pid_t> start(const Spawn &spawn);

struct End
{
    int status = 0;
    rusage usage {};
    // The child had to be sent SIGTERM or SIGKILL after the timeout.
    bool forced = false;
    // False when it was no child of this process, so that status and usage say nothing.
    bool known = true;
};

// Waits for the child to end by itself; after the timeout it is terminated, then killed.
End reap(pid_t pid, std::chrono::milliseconds timeout);

// Runs a program to its end and gives its exit status, or -1 when it did not run.
int run(const Spawn &spawn, std::chrono::milliseconds timeout);

} // namespace ChildProcess
