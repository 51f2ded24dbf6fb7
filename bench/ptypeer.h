#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

// The device on the master side of a pseudo-terminal, played by a thread of its own so that it
// answers while the window's thread is busy or asleep, and can time its own writes on the same
// clock the window's thread reads.
class PtyPeer
{
public:
    using Clock = std::chrono::steady_clock;

    enum class Mode {
        // Reads every request and never answers.
        Silent,
        // Answers each request 0xFE 0x18 at once with replyFor(its number from 0).
        Answer,
        // Sends floodBytes() unasked bytes as fast as the line takes them.
        Flood,
    };

    PtyPeer();
    ~PtyPeer();
    PtyPeer(const PtyPeer &) = delete;
    PtyPeer &operator=(const PtyPeer &) = delete;

    bool isValid() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    void start(Mode mode, std::int64_t floodBytes = 0);
    void stop();

    // Two bytes that change with every request, so that consecutive replies never read the same.
    static QByteArray replyFor(std::int64_t request);

    // Requests read so far, whether answered or not.
    std::int64_t requests() const { return m_requests.load(); }
    // Requests answered so far, and when the latest answer was handed to the line.
    std::int64_t answered() const { return m_answered.load(); }
    Clock::time_point lastAnswerTime() const
    {
        return Clock::time_point(Clock::duration(m_lastAnswer.load()));
    }

    std::int64_t flooded() const { return m_flooded.load(); }
    bool floodDone() const { return m_floodDone.load(); }
    Clock::duration floodTime() const { return Clock::duration(m_floodTime.load()); }
    bool failed() const { return m_failed.load(); }

private:
    void run();
    void readRequests();
    void writeFlood(Clock::time_point started);

    int m_master = -1;
    // Held open by the device itself, so that the master never reads a hang-up while the window
    // has the port closed.
    int m_slave = -1;
    int m_stopEvent = -1;
    QString m_path;
    QString m_error;
    Mode m_mode = Mode::Silent;
    std::int64_t m_floodTotal = 0;
    bool m_afterFirst = false;
    std::thread m_thread;

    std::atomic<std::int64_t> m_requests {0};
    std::atomic<std::int64_t> m_answered {0};
    std::atomic<Clock::rep> m_lastAnswer {0};
    std::atomic<std::int64_t> m_flooded {0};
    std::atomic<bool> m_floodDone {false};
    std::atomic<Clock::rep> m_floodTime {0};
    std::atomic<bool> m_failed {false};
};
