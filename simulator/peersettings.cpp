#include "peersettings.h"

// termios2 lives in the kernel's header, which clashes with <termios.h>: this file has only it.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

namespace {

// The older request holds only a standard speed, as a code among the control flags.
unsigned standardSpeed(tcflag_t flags)
{
    static constexpr struct {
        tcflag_t code;
        unsigned speed;
    } kSpeeds[] = {{B50, 50}, {B75, 75}, {B110, 110}, {B134, 134}, {B150, 150}, {B200, 200},
                   {B300, 300}, {B600, 600}, {B1200, 1200}, {B1800, 1800}, {B2400, 2400},
                   {B4800, 4800}, {B9600, 9600}, {B19200, 19200}, {B38400, 38400},
                   {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800},
                   {B500000, 500000}, {B576000, 576000}, {B921600, 921600},
                   {B1000000, 1000000}, {B1152000, 1152000}, {B1500000, 1500000},
                   {B2000000, 2000000}, {B2500000, 2500000}, {B3000000, 3000000},
                   {B3500000, 3500000}, {B4000000, 4000000}};
    for (const auto &entry : kSpeeds) {
        if ((flags & CBAUD) == entry.code)
            return entry.speed;
    }
    return 0;
}

} // namespace

std::string lineSettings(int fd)
{
    tcflag_t flags = 0;
    unsigned speed = 0;
    termios2 settings {};
    termios old {};
    if (ioctl(fd, TCGETS2, &settings) == 0) {
        flags = settings.c_cflag;
        speed = settings.c_ospeed;
    } else if (ioctl(fd, TCGETS, &old) == 0) {
        // Where termios2 is not answered (qemu-user, which runs the arm64 build's tests).
        flags = old.c_cflag;
        speed = standardSpeed(old.c_cflag);
    } else {
        return {};
    }
    const char *dataBits = "5";
    switch (flags & CSIZE) {
    case CS6: dataBits = "6"; break;
    case CS7: dataBits = "7"; break;
    case CS8: dataBits = "8"; break;
    default: break;
    }
    const char parity = !(flags & PARENB) ? 'N' : (flags & PARODD) ? 'O' : 'E';
    return std::to_string(speed) + ' ' + dataBits + parity + ((flags & CSTOPB) ? '2' : '1');
}
