/*
 * Reads a line's flags and speed through the kernel's termios2 and hands its constants on as plain
 * integers.
 */
#include "link/kerneltermios.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace KernelTermios {

int read(int descriptor, Line &line)
{
    termios2 kernel{};
    // On failure, line keeps what the caller had in it.
    if (::ioctl(descriptor, TCGETS2, &kernel) != 0)
        return errno;
    line.cflag = kernel.c_cflag;
    line.iflag = kernel.c_iflag;
    line.outputSpeed = kernel.c_ospeed;
    return 0;
}

unsigned int otherSpeedCode()
{
    return BOTHER;
}

unsigned int speedMask()
{
    return CBAUD;
}

unsigned long readRequest()
{
    return TCGETS2;
}

} // namespace KernelTermios
