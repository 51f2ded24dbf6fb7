#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <chrono>
#include <optional>
#include <utility>

class Line;
struct LineSettings;

// Where a reply ends. The window and the query mode ask the same device the same way and end a
// reply by one of two rules:
// - the window's, what has arrived: a press of Recibir waits for bytes, and its reply is all
//   that has arrived when it is served (whatHasArrived); bytes that come later answer the press
//   that waited before it (PendingReceives).
// - the query's, until N bytes, a pause or a limit: this class, with no port and no timer, so
//   that the rule can be checked against a table of arrivals. Whoever drives it tells it of
//   every arrival and of the time passing (at nextDeadline() at the latest), with times counted
//   from the request. Each arrival is judged by its own time, so that it does not matter
//   whether it or a deadline that passed before it is told first.
//
// By the query's rule the exchange waits for the first byte, gathers the reply until it is
// complete (the count of bytes the script expects, or a pause) or cut (its longest time, the
// buffer, a lost line), and then waits for the line to be quiet before the line is free for the
// next request: whatever arrives then follows the reply, and is never the next one.
class ReplyFraming
{
public:
    using Time = std::chrono::microseconds;

    // What the one who asks wants of a reply: the query's options, which QuerySettings holds as
    // they are.
    struct Asked
    {
        // How long the first byte is waited for.
        std::chrono::milliseconds wait{2000};
        // A reply is cut when a byte of it comes this long or longer after its first byte, and
        // the line is given up on when a byte still comes this long after the reply's end.
        // Neither is a deadline: a reply that falls silent ends at its pause, however long.
        std::chrono::milliseconds longest{2000};
        // The silence that ends a reply, when one is named instead of the line's own.
        std::optional<std::chrono::milliseconds> pause;
        // When above zero, a reply is complete at this many bytes, and no pause ends it.
        qsizetype bytes = 0;
    };

    // The rules of one exchange: what was asked, and what the line and the exchange's place in a
    // run add to it.
    struct Rules : Asked
    {
        // The silence that ends a reply by the line's own measure (linePause()), unless a pause
        // was asked for.
        Time linePause{std::chrono::milliseconds(20)};
        // The silence after the reply before the line is free; zero frees it at once.
        Time quiet{std::chrono::milliseconds(20)};
        // After an exchange without a reply, the line is free no sooner than this long after
        // its wait, so that a reply that comes that late is seen as late, never as the next
        // request's. The line is given up on as never quiet this much later too.
        Time lateReply{0};
        qsizetype capacity = 64 * 1024;

        // The pause asked for, or else the line's own.
        Time silence() const;
        // The pause that ends a reply: none when a count of bytes does.
        std::optional<Time> endingPause() const;
    };

    enum class Phase { Waiting, Gathering, Quieting, Done };
    // Interrupted stays the last: the query's help lists every end up to it.
    enum class End { None, Unanswered, Counted, Paused, TimeLimit, BufferFull, LineLost, Interrupted };

    // Of the bytes just arrived, in order: the first `reply` belong to the reply, the next
    // `after` follow it and are kept; any others are counted, not kept. Bytes that came once
    // the exchange was over are `later`: none of them is the exchange's.
    struct Take
    {
        qsizetype reply = 0;
        qsizetype after = 0;
        bool later = false;
    };

    // The window's rule: every byte waiting in the link is the reply, taken from it.
    static QByteArray whatHasArrived(Line &link);

    // The silence that ends a reply by the line's own measure: 10 characters at its speed, and
    // never less than 20 ms, which is longer than a USB adapter holds bytes back before it hands
    // them on; and beyond that what the line itself may hold back (Line::heldBack(), a network
    // line's server and TCP).
    static Time linePause(const LineSettings &line, Time heldBack = Time(0));

    // The rules of one exchange of a run over a Line whose own pause is `linePause`: a reply
    // holds what the link's receive buffer does at most; before the next request the line must
    // be quiet for one pause, and a reply later than the wait must have come; after the last,
    // nothing waits after a reply that a count of bytes ended, unless a pause was asked for.
    static Rules exchangeRules(const Asked &asked, Time linePause, bool last);

    explicit ReplyFraming(const Rules &rules);

    // `kept` bytes arrived at `at` and, behind them, `lost` more that no buffer could keep.
    // `at` is when they were read from the line, which they had all reached by then: bytes
    // read together cannot be told apart in time, and are judged as one arrival.
    Take arrived(Time at, qsizetype kept, qint64 lost = 0);
    void timePassed(Time now);
    // The line was found lost at `at`.
    void lineLost(Time at);
    // The run was ended at `at` (a signal): what had come of the reply is kept, and it is cut.
    void interrupted(Time at);

    Phase phase() const { return m_phase; }
    End end() const { return m_end; }
    bool cut() const;
    bool answered() const;
    // Until then, nothing changes unless bytes arrive.
    Time nextDeadline() const;

    Time firstByteAt() const { return m_firstByteAt; }
    qsizetype replySize() const { return m_replySize; }
    // Bytes of a cut reply beyond what was kept of it: the rest that came without a pause.
    qint64 replyLost() const { return m_replyLost; }
    // Bytes that followed a complete reply (or the wait of an unanswered one), and how many of
    // them were not kept.
    qsizetype afterKept() const { return m_afterKept; }
    qint64 afterLost() const { return m_afterLost; }
    // Bytes still came once the wait for a quiet line had lasted its longest time.
    bool neverQuiet() const { return m_neverQuiet; }

private:
    void gather(Time at, qsizetype kept, qint64 lost, Take &take);
    void follow(qsizetype kept, qint64 lost, Take &take);
    void endReply(Time at, End end);
    void endEarly(Time at, End end);
    // When the reply being gathered ends unless bytes come first, and how.
    std::pair<Time, End> gatheringEnd() const;
    Time quietDeadline() const;
    // When the line would have been free had it been quiet.
    Time freeFrom() const;

    Rules m_rules;
    Phase m_phase = Phase::Waiting;
    End m_end = End::None;
    Time m_firstByteAt{0};
    Time m_lastArrival{0};
    Time m_endedAt{0};
    qsizetype m_replySize = 0;
    qint64 m_replyLost = 0;
    qsizetype m_afterKept = 0;
    qint64 m_afterLost = 0;
    bool m_neverQuiet = false;
};
