/*
 * Plays a serial device on the master end of a pseudo-terminal, driven by two socket notifiers.
 * Incoming bytes are recorded and scanned for requests, each of which sends the stored reply and
 * then runs the hook. Outgoing bytes pass through one queue, so their order holds across partial
 * writes. Hanging up closes both ends, and later writes are ignored.
 */
#include "ptydevice.h"

#include "rawpty.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <unistd.h>

PtyDevice::PtyDevice(QObject *parent)
    : QObject(parent)
{
    const RawPty pty = openRawPty();
    m_master = pty.master;
    m_slave = pty.slave;
    m_path = pty.path;
    m_error = pty.error;
    if (m_master < 0)
        return;
    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PtyDevice::readAvailable);
    m_writable = new QSocketNotifier(m_master, QSocketNotifier::Write, this);
    // A master with room counts as writable, so left enabled this notifier would keep firing with
    // nothing to send; writePending turns it on only while bytes are left over.
    m_writable->setEnabled(false);
    connect(m_writable, &QSocketNotifier::activated, this, &PtyDevice::writePending);
}

PtyDevice::~PtyDevice()
{
    hangUp();
}

void PtyDevice::hangUp()
{
    delete m_notifier;
    m_notifier = nullptr;
    delete m_writable;
    m_writable = nullptr;
    m_pending.clear();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
}

void PtyDevice::write(const QByteArray &bytes)
{
    // After hangUp or a failed open m_writable is null, and writePending would dereference it.
    if (m_master < 0)
        return;
    m_pending.append(bytes);
    writePending();
}

void PtyDevice::writePending()
{
    while (!m_pending.isEmpty()) {
        const ssize_t n = ::write(m_master, m_pending.constData(), size_t(m_pending.size()));
        if (n > 0) {
            m_pending.remove(0, n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && errno == EAGAIN) {
            break;
        } else {
            qWarning("PtyDevice: write failed: %s", std::strerror(errno));
            m_pending.clear();
        }
    }
    m_writable->setEnabled(!m_pending.isEmpty());
}

void PtyDevice::holdOutput(bool held)
{
    if (m_slave >= 0)
        tcflow(m_slave, held ? TCOOFF : TCOON);
}

termios PtyDevice::lineSettings() const
{
    termios t {};
    tcgetattr(m_master, &t);
    return t;
}

void PtyDevice::readAvailable()
{
    char buffer[4096];
    const ssize_t n = ::read(m_master, buffer, sizeof buffer);
    if (n <= 0)
        return;
    for (ssize_t i = 0; i < n; ++i) {
        const auto byte = quint8(buffer[i]);
        m_received.append(char(byte));
        // The flag outlives the call, so a pair split between two reads still counts; FE FE 18
        // counts once, as the second FE sets it again.
        const bool request = m_afterFirst && byte == 0x18;
        m_afterFirst = byte == 0xFE;
        if (request) {
            ++m_requests;
            if (!m_reply.isEmpty())
                write(m_reply);
            if (m_onRequest)
                m_onRequest(m_requests);
        }
    }
    emit bytesReceived();
}
