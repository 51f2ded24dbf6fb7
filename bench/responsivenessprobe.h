#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

// Stands for a user clicking every 20 ms: another thread posts a stamped event to the window's
// thread, which notes how long it waited in the queue. Qt's X11 support reads input on a thread
// of its own and hands it over the same way, so a click waits just as long.
class ResponsivenessProbe : public QObject
{
public:
    explicit ResponsivenessProbe(std::chrono::milliseconds period);
    ~ResponsivenessProbe() override;

    void start();
    // Stops posting and takes every event still queued, so none escapes the count.
    void stop();

    int answered() const { return int(m_delaysMs.size()); }
    double maxDelayMs() const;

protected:
    void customEvent(QEvent *event) override;

private:
    void post();

    const std::chrono::milliseconds m_period;
    std::atomic<bool> m_running {false};
    std::thread m_thread;
    std::vector<double> m_delaysMs;
};
