#include "link/devicelister.h"

#include "link/devicelister_p.h"

#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <utility>

namespace {

// A listing takes a few milliseconds; this is for one stuck in a driver.
constexpr std::chrono::seconds kEndWait{2};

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
    const Source source =
        chosenSource() ? chosenSource() : Source(DeviceListerPlatform::systemPorts);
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
