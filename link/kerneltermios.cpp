#include "link/kerneltermios.h"

#include <cerrno>

#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {

// Puts the flags into a termios or a termios2; false when the line has them already.
template<typename Termios>
bool changeFlags(Termios &line, const KernelTermios::Flags &flags)
{
    const auto cflag = (line.c_cflag & ~flags.cflagMask) | (flags.cflag & flags.cflagMask);
    const auto iflag = (line.c_iflag & ~flags.iflagMask) | (flags.iflag & flags.iflagMask);
    if (cflag == line.c_cflag && iflag == line.c_iflag)
        return false;
    line.c_cflag = cflag;
    line.c_iflag = iflag;
    return true;
}

} // namespace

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

int putFlags(int descriptor, const Flags &flags)
{
    termios2 kernel{};
    if (::ioctl(descriptor, TCGETS2, &kernel) == 0) {
        if (changeFlags(kernel, flags) && ::ioctl(descriptor, TCSETS2, &kernel) != 0)
            return errno;
        return 0;
    }
    if (!lacksTermios2(errno))
        return errno;
    // The kernel's plain termios keeps the line's speed in bit/s where it has one.
    termios old{};
    if (::ioctl(descriptor, TCGETS, &old) != 0)
        return errno;
    if (changeFlags(old, flags) && ::ioctl(descriptor, TCSETS, &old) != 0)
        return errno;
    return 0;
}

bool lacksTermios2(int error)
{
    return error == ENOSYS || error == ENOTTY || error == EINVAL;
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
