// librecepcion-modemlines.so: makes the simulator's pseudo-terminal look like a serial adapter to
// the programs it is preloaded into (LD_PRELOAD), by answering the modem-line requests that a
// pty refuses. A real adapter reports its lines; a pty answers ENOTTY, and Wine 10 then ends each
// wait for received bytes as cancelled, so that the Windows program sees a lost line at once.
// Here CTS, DSR and DCD are on, as with a device attached and powered, and DTR and RTS keep
// what the program set. Every other request, and every other kind of file, goes to the system.

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>

namespace {

// Linux numbers the pty slaves with these majors (UNIX98_PTY_SLAVE_MAJOR and the seven after).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;
constexpr int kInputLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

std::atomic<int> g_outputLines{TIOCM_DTR | TIOCM_RTS};

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction systemIoctl()
{
    static const auto function = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
    return function;
}

bool isPtySlave(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor;
}

bool isModemLineRequest(unsigned long request)
{
    return request == TIOCMGET || request == TIOCMSET || request == TIOCMBIS || request == TIOCMBIC;
}

int answerModemLines(unsigned long request, int *lines)
{
    if (!lines) {
        errno = EFAULT;
        return -1;
    }
    const int output = *lines & (TIOCM_DTR | TIOCM_RTS);
    switch (request) {
    case TIOCMGET:
        *lines = g_outputLines.load() | kInputLines;
        break;
    case TIOCMSET:
        g_outputLines.store(output);
        break;
    case TIOCMBIS:
        g_outputLines.fetch_or(output);
        break;
    case TIOCMBIC:
        g_outputLines.fetch_and(~output);
        break;
    }
    return 0;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);

    const IoctlFunction next = systemIoctl();
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    const int savedErrno = errno;
    const int result = next(fd, request, argument);
    if (result == 0 || !isModemLineRequest(request) || (errno != ENOTTY && errno != EINVAL)
        || !isPtySlave(fd))
        return result;
    errno = savedErrno;
    return answerModemLines(request, static_cast<int *>(argument));
}
