#pragma once

#include "link/portlock.h"

#include <QString>

#include <optional>

// A look at the device itself before Qt opens it: Qt's open takes the exclusive mode, sets the
// line and only then could flock() be tried, so a port that another program holds would be
// changed under it and restored. The probe opens the device without blocking and changes
// nothing on it: a second open of a line that is open already leaves it as it is. It stays open
// while Qt opens the port, so that a free port is not closed, and its DTR dropped, between the
// two opens. Windows has no such marks, and the probe is built on Unix only.
class DeviceProbe
{
public:
    explicit DeviceProbe(const QString &device);
    ~DeviceProbe();
    DeviceProbe(const DeviceProbe &) = delete;
    DeviceProbe &operator=(const DeviceProbe &) = delete;

    // Who holds the device: another process with flock() (picocom, tio, miniterm), or the
    // exclusive mode (screen), which root's open would pass and Qt's close would clear.
    const std::optional<PortLock::Holder> &holder() const { return m_holder; }

private:
    int m_fd = -1;
    std::optional<PortLock::Holder> m_holder;
};
