#include "otherspeeds.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
// The kernel's own termios2 and its requests, which glibc's <termios.h> does not declare and
// whose names it would clash with: this file includes no other termios header.
#include <asm/termbits.h>
#include <sys/ioctl.h>

std::optional<QString> otherSpeedsRefused(const QString &path)
{
    const int fd = ::open(path.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 does not open: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    termios2 line {};
    const bool read = ::ioctl(fd, TCGETS2, &line) == 0;
    const int error = errno;
    ::close(fd);
    if (read)
        return std::nullopt;
    return QStringLiteral("TCGETS2 on %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(error)));
}
