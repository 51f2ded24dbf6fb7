#include "toolkit/eventpump.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScopedValueRollback>

namespace {

// The busy pointer stays up while any wait is running; nested waits stack their pointers.
class BusyPointer
{
public:
    BusyPointer()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
    }
    ~BusyPointer()
    {
        if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
            QGuiApplication::restoreOverrideCursor();
    }
    BusyPointer(const BusyPointer &) = delete;
    BusyPointer &operator=(const BusyPointer &) = delete;
};

} // namespace

bool EventPump::waitUntil(const std::function<bool()> &done)
{
    QScopedValueRollback count(m_waiting, m_waiting + 1);
    const BusyPointer busy;
    // One pass that does not block comes first: bytes may already be waiting, and a loop that
    // blocked first would sleep on them when no other event is due.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (!m_ending && !done()) {
        // Sleeps until an event arrives (a click, a timer, or the port's read notifier), so the
        // wait costs no CPU and still wakes as soon as the reply arrives.
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return !m_ending;
}

void EventPump::endProgram(int status)
{
    if (m_ending)
        return;
    m_ending = true;
    m_status = status;
    emit programEnded(status);
}
