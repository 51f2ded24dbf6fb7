/*
 * Joins the opening's thread, if there is one, and lets its result out once.
 */
#include "link/portopening.h"

#include <QCoreApplication>
#include <QThread>

PortOpening::~PortOpening()
{
    // The thread uses this object's members, so it must end before they do.
    wait();
}

SerialLink::Opened PortOpening::take()
{
    if (std::exchange(m_taken, true))
        return QCoreApplication::translate("PortOpening", "la apertura del puerto ya se entregó");
    return outcome();
}

void PortOpening::wait()
{
    if (!m_thread)
        return;
    m_thread->wait();
    delete std::exchange(m_thread, nullptr);
}
