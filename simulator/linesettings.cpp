#include "linesettings.h"

// termios2 lives in the kernel's header, which clashes with <termios.h>: this file has only it.
#include <asm/ioctls.h>
#include <asm/termbits.h>

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept;

std::string lineSettings(int fd)
{
    termios2 settings {};
    if (ioctl(fd, TCGETS2, &settings) != 0)
        return {};
    const char *dataBits = "5";
    switch (settings.c_cflag & CSIZE) {
    case CS6: dataBits = "6"; break;
    case CS7: dataBits = "7"; break;
    case CS8: dataBits = "8"; break;
    default: break;
    }
    const char parity = !(settings.c_cflag & PARENB) ? 'N' : (settings.c_cflag & PARODD) ? 'O' : 'E';
    return std::to_string(settings.c_ospeed) + ' ' + dataBits + parity + ((settings.c_cflag & CSTOPB) ? '2' : '1');
}
