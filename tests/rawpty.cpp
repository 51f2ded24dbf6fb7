#include "rawpty.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <pty.h>
#include <termios.h>

RawPty openRawPty()
{
    RawPty pty;
    char name[256] = {};
    if (openpty(&pty.master, &pty.slave, name, nullptr, nullptr) != 0) {
        pty.error = QString::fromLocal8Bit(std::strerror(errno));
        pty.master = pty.slave = -1;
        return pty;
    }
    pty.path = QString::fromLocal8Bit(name);
    termios raw {};
    tcgetattr(pty.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pty.slave, TCSANOW, &raw);
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    // A program that the test starts (a server that serves the device) must not keep either
    // side open: the line would never hang up while that child holds the master.
    fcntl(pty.master, F_SETFD, FD_CLOEXEC);
    fcntl(pty.slave, F_SETFD, FD_CLOEXEC);
    return pty;
}
