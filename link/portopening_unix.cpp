#include "link/portopening.h"

#include <QCoreApplication>
#include <QThread>

PortOpening::PortOpening(const PortId &port, const LineSettings &settings)
    : m_port(port)
    , m_settings(settings)
    , m_beforeApplication(!QCoreApplication::instance())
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
    // An opening begun before the application object worded its refusal in the C locale and
    // without Qt's translations (the system's and Qt SerialPort's own words in English). A port
    // that could not be opened holds nothing of ours, so the opening is made once more here, in
    // the user's words; the program ends after it anyway.
    if (m_beforeApplication && std::holds_alternative<QString>(m_result))
        return SerialLink::openDevice(m_port, m_settings);
    return std::move(m_result);
}
