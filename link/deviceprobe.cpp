#include "link/deviceprobe.h"

#ifdef Q_OS_UNIX
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

DeviceProbe::DeviceProbe(const QString &device)
{
#ifdef Q_OS_UNIX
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
#ifdef TIOCGEXCL
    int exclusive = 0;
    if (::ioctl(m_fd, TIOCGEXCL, &exclusive) == 0 && exclusive) {
        PortLock::Holder holder;
        holder.exclusive = true;
        m_holder = holder;
        return;
    }
#endif
    m_holder = PortLock::flockDevice(m_fd, device);
    // Taken only to see whether it could be: held on, it would refuse the port to another copy
    // of this program that opened it a moment before and takes its flock() only now.
    if (!m_holder)
        ::flock(m_fd, LOCK_UN);
#else
    Q_UNUSED(device);
#endif
}

DeviceProbe::~DeviceProbe()
{
#ifdef Q_OS_UNIX
    if (m_fd >= 0)
        ::close(m_fd);
#endif
}
