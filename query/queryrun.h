#pragma once

#include "exchange/replyframing.h"
#include "link/line.h"
#include "query/querycommandline.h"
#include "query/reportformat.h"

#include <QObject>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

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
    static constexpr int kCut = 4;

    explicit QueryRun(const QuerySettings &settings, QObject *parent = nullptr);

    // Opens the line and starts the first exchange; finished() comes once the run is over.
    void start();
    // Ends the run at once with this status: the line closes and no exchange is finished.
    void stop(int status);

signals:
    void finished(int status);

private:
    ReplyFraming::Rules rules() const;
    using Clock = std::chrono::steady_clock;
    // From the request to that moment.
    ReplyFraming::Time sinceRequest(Clock::time_point at = Clock::now()) const;
    void ask();
    void arrived();
    void deadlinePassed();
    // After each step of the exchange: its next deadline, or its end.
    void advance();
    void exchangeDone();
    // Writes what the exchange came to, and what followed it, however it ended.
    void finishExchange();
    void afterExchange();
    void lineOpened();
    void openFailed(const QString &message);
    void lineFailed(const QString &message);
    void reportLeftOver();
    ExchangeOutcome outcome() const;
    void report(const ExchangeOutcome &exchange);
    void reportCut(const ExchangeOutcome &exchange);
    void reportUnasked(const QString &when, const QByteArray &bytes, qint64 lost);
    void warn(const QString &message);
    void notice(const QString &message);
    void end(int status);

    QuerySettings m_settings;
    std::unique_ptr<ReportFormat> m_format;
    // The local port or a line across the network, as the port's name says.
    std::unique_ptr<Line> m_link;
    // The exchange under way, from its request until the line is quiet after its reply.
    std::optional<ReplyFraming> m_framing;
    QByteArray m_reply;
    QByteArray m_after;
    QTimer m_deadline;
    QTimer m_pause;
    Clock::time_point m_askedAt;
    int m_exchange = 0;
    bool m_anyUnanswered = false;
    bool m_anyCut = false;
    // The format's start is written before the first exchange's report.
    bool m_reportStarted = false;
    bool m_ended = false;
};
