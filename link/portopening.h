#pragma once

#include "link/portid.h"
#include "link/seriallink.h"
#include "settings/linesettings.h"

class QThread;

// The port's opening at the program's start, begun on a thread of its own while the window is
// being built: Qt's open writes its lock file through to the disk, which takes a few
// milliseconds the window need not wait for. take() waits for the opening to end and hands over
// the port, by then in the calling thread, or the reason it could not be opened, in the same
// words as an opening made there. On Windows the opening is made in take() itself.
class PortOpening
{
public:
    PortOpening(const PortId &port, const LineSettings &settings);
    ~PortOpening();
    PortOpening(const PortOpening &) = delete;
    PortOpening &operator=(const PortOpening &) = delete;

    const PortId &port() const { return m_port; }
    const LineSettings &settings() const { return m_settings; }

    // Only once: a second take gives no port.
    SerialLink::Opened take();

private:
    // The opening's end, the way this system makes it (portopening_unix.cpp, portopening_win.cpp).
    SerialLink::Opened outcome();
    void wait();

    const PortId m_port;
    const LineSettings m_settings;
    QThread *m_thread = nullptr;
    SerialLink::Opened m_result;
    bool m_taken = false;
};
