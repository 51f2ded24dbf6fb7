#include "link/portlock.h"

// Windows has neither mark: no lock file is read or made, and no device is held with flock().
namespace PortLock {

QString lockFilePath(const QString &device)
{
    Q_UNUSED(device);
    return {};
}

Reading takeOverLocks(const QString &device)
{
    Q_UNUSED(device);
    return {};
}

std::optional<Holder> lockHolder(const QString &device)
{
    Q_UNUSED(device);
    return std::nullopt;
}

std::optional<Holder> flockDevice(int fd, const QString &device)
{
    Q_UNUSED(fd);
    Q_UNUSED(device);
    return std::nullopt;
}

std::optional<LockProblem> lockProblem(const QString &device)
{
    Q_UNUSED(device);
    return std::nullopt;
}

} // namespace PortLock
