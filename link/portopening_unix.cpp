#include "link/portopening.h"

#include <QThread>

PortOpening::PortOpening(const PortId &port, const LineSettings &settings)
    : m_port(port)
    , m_settings(settings)
{
    QThread *owner = QThread::currentThread();
    m_thread = QThread::create([this, owner] {
        m_result = SerialLink::openDevice(m_port, m_settings);
        // Its notifiers go with it, and are watched by the owner's event loop from then on.
        if (auto *opened = std::get_if<std::unique_ptr<QSerialPort>>(&m_result))
            (*opened)->moveToThread(owner);
    });
    m_thread->setObjectName(QStringLiteral("port opening"));
    m_thread->start();
}

SerialLink::Opened PortOpening::outcome()
{
    wait();
    return std::move(m_result);
}
