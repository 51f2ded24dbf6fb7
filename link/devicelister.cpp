#include "link/devicelister.h"

#include "link/serialdevices.h"
#include "link/windowsportname.h"

#include <QDeadlineTimer>
#ifdef Q_OS_WIN
#include <QSerialPortInfo>
#endif
#include <QThread>

#include <chrono>
#include <utility>

namespace {

// A listing takes a few milliseconds; this is for one stuck in a driver.
constexpr std::chrono::seconds kEndWait{2};

QStringList systemPorts()
{
#ifdef Q_OS_WIN
    // Windows users know a port as Device Manager shows it, COM3 with its description, not as
    // \\.\COM3. Qt reads Windows' device lists without opening any port.
    QStringList names;
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        names.append(WindowsPortName::withDescription(info.portName(), info.description()));
    return names;
#else
    return SerialDevices::present();
#endif
}

DeviceLister::Source &chosenSource()
{
    static DeviceLister::Source source;
    return source;
}

} // namespace

DeviceLister::DeviceLister(QObject *parent)
    : QObject(parent)
{
}

DeviceLister::~DeviceLister()
{
    if (!m_thread)
        return;
    m_thread->disconnect(this);
    if (m_thread->wait(QDeadlineTimer(kEndWait))) {
        delete m_thread;
        return;
    }
    // Deleting a running thread aborts the program. The listing writes only into its own shared
    // result, so letting it finish unseen harms nothing.
    qWarning("%s", qPrintable(tr("La búsqueda de dispositivos serie no terminó; el programa "
                                 "termina sin esperarla.")));
}

void DeviceLister::setSource(Source source)
{
    chosenSource() = std::move(source);
}

void DeviceLister::refresh()
{
    if (m_thread) {
        m_askedAgain = true;
        return;
    }
    start();
}

void DeviceLister::start()
{
    const Source source = chosenSource() ? chosenSource() : Source(systemPorts);
    auto found = std::make_shared<QStringList>();
    m_found = found;
    m_thread = QThread::create([source, found] { *found = source(); });
    m_thread->setObjectName(QStringLiteral("device lister"));
    // Queued to this object's thread; dropped if this object is gone by then.
    connect(m_thread, &QThread::finished, this, &DeviceLister::finish);
    m_thread->start();
}

void DeviceLister::finish()
{
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
    const QStringList found = *std::exchange(m_found, nullptr);
    if (std::exchange(m_askedAgain, false))
        start();
    emit listed(found);
}
