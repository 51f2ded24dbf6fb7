#include "link/devicecheck.h"

#include <QCoreApplication>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("DeviceCheck", text);
}

// A serial port is a terminal: it answers the terminal ioctls. Opened without blocking and without
// becoming our controlling terminal, as the port itself would be.
bool refusesTerminalRequests(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    termios line{};
    const bool refused = ::tcgetattr(fd, &line) != 0 && errno == ENOTTY;
    ::close(fd);
    return refused;
}

} // namespace

namespace DeviceCheck {

std::optional<QString> notASerialPort(const QString &path, bool probeDevices)
{
    const QByteArray name = path.toLocal8Bit();
    struct stat file{};
    if (::stat(name.constData(), &file) != 0)
        return std::nullopt;
    if (S_ISREG(file.st_mode))
        return tr("un archivo normal");
    if (S_ISDIR(file.st_mode))
        return tr("una carpeta");
    if (S_ISFIFO(file.st_mode))
        return tr("una tubería con nombre (FIFO)");
    if (S_ISSOCK(file.st_mode))
        return tr("un socket");
    if (S_ISBLK(file.st_mode))
        return tr("un dispositivo de bloques, como un disco");
    if (S_ISCHR(file.st_mode) && probeDevices && refusesTerminalRequests(name))
        return tr("un dispositivo que no es un terminal");
    return std::nullopt;
}

} // namespace DeviceCheck
