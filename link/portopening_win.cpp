#include "link/portopening.h"

// Windows' overlapped port notifiers are not moved between threads; there is no lock file to
// wait for there either. So no thread is started, and the port is opened when it is taken.
PortOpening::PortOpening(const PortId &port, const LineSettings &settings)
    : m_port(port)
    , m_settings(settings)
{
}

SerialLink::Opened PortOpening::outcome()
{
    return SerialLink::openDevice(m_port, m_settings);
}
