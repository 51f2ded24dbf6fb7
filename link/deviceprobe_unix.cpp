#include "link/deviceprobe.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Whether the terminal is in exclusive mode. Linux tells it through TIOCGEXCL; a system without
// that request cannot say, and the probe then goes on to flock().
#ifdef TIOCGEXCL
bool inExclusiveMode(int fd)
{
    int exclusive = 0;
    return ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive;
}
#else
bool inExclusiveMode(int)
{
    return false;
}
#endif

} // namespace

DeviceProbe::DeviceProbe(const QString &device)
{
    m_fd = ::open(QFile::encodeName(device).constData(),
                  O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_fd < 0) {
        // Only the exclusive mode refuses a second open so, and only to a user who is not root.
        if (errno == EBUSY) {
            PortLock::Holder holder;
            holder.exclusive = true;
            m_holder = holder;
        }
        return;
    }
    // Whatever is no terminal is left to Qt's open and its message.
    if (!::isatty(m_fd)) {
        ::close(std::exchange(m_fd, -1));
        return;
    }
    if (inExclusiveMode(m_fd)) {
        PortLock::Holder holder;
        holder.exclusive = true;
        m_holder = holder;
        return;
    }
    m_holder = PortLock::flockDevice(m_fd, device);
    // Taken only to see whether it could be: held on, it would refuse the port to another copy
    // of this program that opened it a moment before and takes its flock() only now.
    if (!m_holder)
        ::flock(m_fd, LOCK_UN);
}

DeviceProbe::~DeviceProbe()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
