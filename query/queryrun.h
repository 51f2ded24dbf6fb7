#pragma once

#include "link/seriallink.h"
#include "query/querycommandline.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <chrono>

// One run of the query mode: opens the line, makes the exchanges one after another and writes
// each reply, then closes the line and says how it went. It waits in the event loop, for bytes
// or for a timer, never by polling.
class QueryRun : public QObject
{
    Q_OBJECT

public:
    static constexpr int kAnswered = 0;
    static constexpr int kLineFault = 1;
    static constexpr int kUnanswered = 3;

    explicit QueryRun(const QuerySettings &settings, QObject *parent = nullptr);

    // The silence that ends a reply: 10 characters at the line's speed, and never less than
    // 20 ms, which is longer than a USB adapter holds bytes back before it hands them on.
    static std::chrono::microseconds replyGap(const LinkSettings &line);

    // Opens the line and starts the first exchange; finished() comes once the run is over.
    void start();
    // Ends the run at once with this status: the line closes and no exchange is finished.
    void stop(int status);

signals:
    void finished(int status);

private:
    void ask();
    void arrived();
    void replyEnded();
    void waitEnded();
    void afterExchange();
    void lineFailed(const QString &message);
    void report(const QByteArray &reply);
    void reportUnasked(const QString &when);
    void warn(const QString &message);
    void end(int status);

    QuerySettings m_settings;
    SerialLink m_link;
    QTimer m_wait;
    QTimer m_gap;
    // A device that never pauses would make a reply without end: it ends at the latest this
    // long after its first byte, as long as the wait for it.
    QTimer m_replyLimit;
    QTimer m_pause;
    QElapsedTimer m_sinceRequest;
    int m_exchange = 0;
    bool m_asking = false;
    bool m_gathering = false;
    bool m_anyUnanswered = false;
    bool m_printed = false;
    bool m_ended = false;
    double m_firstByteMs = 0;
};
