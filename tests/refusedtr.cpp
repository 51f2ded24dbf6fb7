// librecepcion-refusedtr.so: preloaded (LD_PRELOAD) into the program under test, it refuses to
// raise DTR on every pseudo-terminal, with EIO, as a failing adapter or its driver does. A pty
// by itself answers that it has no modem lines, which is no fault; this is one. Every other
// request goes to the system.

#include "simulator/ioctlstandin.h"

#include <sys/ioctl.h>

#include <cerrno>

int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next next)
{
    if ((request == TIOCMBIS || request == TIOCMSET) && argument
        && (*static_cast<const int *>(argument) & TIOCM_DTR) && IoctlStandIn::isPtySlave(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, request, argument);
}
