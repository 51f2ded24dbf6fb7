// librecepcion-dtrspeed.so: preloaded (LD_PRELOAD) into the program under test, it notes the
// speed the line runs at each time the program raises DTR on a terminal: a line in the file that
// RECEPCION_DTR_SPEED_LOG names, with the termios speed code (B19200...) in decimal. A device that
// greets when DTR rises is heard at that speed. Every request goes on to the system.

#include "simulator/ioctlstandin.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

void noteSpeed(int fd)
{
    const char *path = std::getenv("RECEPCION_DTR_SPEED_LOG");
    termios line {};
    // tcgetattr goes to the system by itself, not through the ioctl below.
    if (!path || ::tcgetattr(fd, &line) != 0)
        return;
    const int log = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (log < 0)
        return;
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%u\n", unsigned(cfgetospeed(&line)));
    if (length > 0 && ::write(log, text, size_t(length)) != length)
        std::perror("recepcion-dtrspeed");
    ::close(log);
}

} // namespace

int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next next)
{
    if ((request == TIOCMBIS || request == TIOCMSET) && argument
        && (*static_cast<const int *>(argument) & TIOCM_DTR) && ::isatty(fd)) {
        const int saved = errno;
        noteSpeed(fd);
        errno = saved;
    }
    return next(fd, request, argument);
}
