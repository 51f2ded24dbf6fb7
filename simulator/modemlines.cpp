// librecepcion-modemlines.so: makes the simulator's pseudo-terminal look like a serial adapter to
// the programs it is preloaded into (LD_PRELOAD), by answering the modem-line requests that a
// pty refuses. A real adapter reports its lines; a pty answers ENOTTY, and Wine 10 then ends each
// wait for received bytes as cancelled, so that the Windows program sees a lost line at once.
// Here CTS, DSR and DCD are on, as with a device attached and powered, and DTR and RTS keep
// what the program set. Every other request, and every other kind of file, goes to the system.

#include "ioctlstandin.h"

#include <sys/ioctl.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int kInputLines = TIOCM_CTS | TIOCM_DSR | TIOCM_CD;

std::atomic<int> g_outputLines{TIOCM_DTR | TIOCM_RTS};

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

int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next next)
{
    const int savedErrno = errno;
    const int result = next(fd, request, argument);
    if (result == 0 || !isModemLineRequest(request) || (errno != ENOTTY && errno != EINVAL)
        || !IoctlStandIn::isPtySlave(fd))
        return result;
    errno = savedErrno;
    return answerModemLines(request, static_cast<int *>(argument));
}
