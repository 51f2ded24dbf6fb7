/*
 * Measures how long posted events wait before the receiving thread handles them. A worker thread
 * posts time-stamped events at a fixed period, and customEvent() notes each delay on the thread
 * the object lives in, so the worker never touches the list.
 */
#include "responsivenessprobe.h"

#include <QCoreApplication>
#include <QEvent>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

const QEvent::Type kProbeType = QEvent::Type(QEvent::registerEventType());

class ProbeEvent : public QEvent
{
public:
    ProbeEvent()
        : QEvent(kProbeType)
        , posted(Clock::now())
    {
    }
    const Clock::time_point posted;
};

} // namespace

ResponsivenessProbe::ResponsivenessProbe(std::chrono::milliseconds period)
    : m_period(period)
{
}

ResponsivenessProbe::~ResponsivenessProbe()
{
    stop();
}

void ResponsivenessProbe::start()
{
    if (m_thread.joinable())
        return;
    m_running = true;
    m_thread = std::thread([this] { post(); });
}

void ResponsivenessProbe::stop()
{
    if (!m_thread.joinable())
        return;
    m_running = false;
    m_thread.join();
    // After the join nothing more can be posted, so this delivers the last probe events. Qt
    // requires the call on the object's own thread.
    QCoreApplication::sendPostedEvents(this, kProbeType);
}

void ResponsivenessProbe::post()
{
    Clock::time_point next = Clock::now();
    while (m_running) {
        // Counted from the previous deadline, not from the wake-up, so a late wake-up does not
        // shift the posts after it.
        next += m_period;
        std::this_thread::sleep_until(next);
        QCoreApplication::postEvent(this, new ProbeEvent);
    }
}

void ResponsivenessProbe::customEvent(QEvent *event)
{
    if (event->type() != kProbeType)
        return;
    const std::chrono::duration<double, std::milli> delay =
        Clock::now() - static_cast<ProbeEvent *>(event)->posted;
    m_delaysMs.push_back(delay.count());
}

double ResponsivenessProbe::maxDelayMs() const
{
    return m_delaysMs.empty() ? 0 : *std::max_element(m_delaysMs.begin(), m_delaysMs.end());
}
