/*
 * Makes a pseudo-terminal pair, or returns the system's reason with both descriptors at -1.
 */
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
    // The flags are read first so that adding O_NONBLOCK keeps those already set.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    return pty;
}
