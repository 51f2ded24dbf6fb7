#include "exchange/pendingreceives.h"

#include "exchange/replyframing.h"
#include "exchange/request.h"
#include "link/line.h"

#include <QScopedValueRollback>

PendingReceives::PendingReceives(Line &link, QObject *parent)
    : QObject(parent)
    , m_link(link)
{
    connect(&m_link, &Line::received, this, &PendingReceives::serve);
    // Presses that wait on a port that was left get no answer: their requests went to the old
    // device, and the new one's bytes answer none of them.
    connect(&m_link, &Line::portSwitched, this, &PendingReceives::dropAll);
}

void PendingReceives::press()
{
    if (!Request::write(m_link, Request::standard()))
        return;
    setWaiting(m_waiting + 1);
    // Bytes that were already waiting answer this press, but only once the events that are due
    // have been handled, as a wait that processes events first would: a click that came in the
    // meantime still runs before the reply is taken.
    if (m_link.inBufferCount() > 0)
        QMetaObject::invokeMethod(this, &PendingReceives::serve, Qt::QueuedConnection);
}

void PendingReceives::dropAll()
{
    setWaiting(0);
}

void PendingReceives::serve()
{
    // Whoever shows a reply may run the event loop; arrivals meanwhile are served by the loop
    // below once it returns, never by a second one inside it, so nothing nests.
    if (m_serving)
        return;
    const QScopedValueRollback serving(m_serving, true);
    while (m_waiting > 0 && m_link.inBufferCount() > 0) {
        setWaiting(m_waiting - 1);
        emit replied(ReplyFraming::whatHasArrived(m_link));
    }
}

void PendingReceives::setWaiting(qsizetype waiting)
{
    const bool wasBusy = m_waiting > 0;
    m_waiting = waiting;
    if (wasBusy != (m_waiting > 0))
        emit busyChanged(m_waiting > 0);
}
