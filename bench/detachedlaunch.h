#pragma once

#include "childprocess.h"

#include <chrono>
#include <optional>

#include <sys/types.h>

namespace ChildProcess {

// A child started through a launcher, so that its ru_maxrss is its own. Linux carries a
// process's peak resident size across exec(), and a child made by vfork() (as posix_spawn does)
// or fork() starts out holding this process's memory, so a direct child's figure could never be
// below what the bench itself holds. The launcher (this very program, see launcherMain) execs
// first, which sheds that memory, and only then forks the child and leaves; this process is the
// child's subreaper and reaps it like its own.
struct Detached
{
    pid_t pid = -1;
    // Taken by the child itself just before its exec().
    std::chrono::steady_clock::time_point started;
};
std::optional<Detached> startDetached(const Spawn &spawn);

// The launcher's side: argv holds "--launch-detached", the program and its arguments.
constexpr const char *kLaunchOption = "--launch-detached";
int launcherMain(int argc, char **argv);

} // namespace ChildProcess
