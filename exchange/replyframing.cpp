#include "exchange/replyframing.h"

#include "settings/linesettings.h"
#include "link/line.h"

#include <algorithm>

QByteArray ReplyFraming::whatHasArrived(Line &link)
{
    return link.input();
}

ReplyFraming::Time ReplyFraming::linePause(const LineSettings &line, Time heldBack)
{
    using namespace std::chrono_literals;
    return std::max<Time>(20ms, line.timeFor(10)) + heldBack;
}

ReplyFraming::ReplyFraming(const Rules &rules)
    : m_rules(rules)
{
}

bool ReplyFraming::cut() const
{
    return m_end == End::TimeLimit || m_end == End::BufferFull || m_end == End::LineLost
        || m_end == End::Interrupted;
}

ReplyFraming::Take ReplyFraming::arrived(Time at, qsizetype kept, qint64 lost)
{
    Take take;
    if (kept <= 0 && lost <= 0)
        return take;
    // Whatever was due before these bytes came was over by then, whether or not its timer
    // has been served yet: a loaded or stopped process serves both late, in either order.
    timePassed(at);
    switch (m_phase) {
    case Phase::Waiting:
        m_firstByteAt = at;
        m_phase = Phase::Gathering;
        gather(at, kept, lost, take);
        break;
    case Phase::Gathering:
        // A byte that comes at the reply's longest time or later cuts it there; by a count, the
        // longest time has its own deadline.
        if (m_rules.bytes == 0 && at >= m_firstByteAt + m_rules.longest) {
            endReply(m_firstByteAt + m_rules.longest, End::TimeLimit);
            m_lastArrival = at;
            m_replyLost += kept + lost;
        } else {
            gather(at, kept, lost, take);
        }
        break;
    case Phase::Quieting:
        // A line still sending this long after the reply frees nothing by waiting longer.
        if (at >= freeFrom() + m_rules.longest) {
            m_neverQuiet = true;
            m_phase = Phase::Done;
            take.later = true;
            break;
        }
        m_lastArrival = at;
        follow(kept, lost, take);
        break;
    case Phase::Done:
        take.later = true;
        break;
    }
    return take;
}

void ReplyFraming::gather(Time at, qsizetype kept, qint64 lost, Take &take)
{
    m_lastArrival = at;
    const qsizetype limit =
        m_rules.bytes > 0 ? std::min(m_rules.bytes, m_rules.capacity) : m_rules.capacity;
    take.reply = std::min(kept, limit - m_replySize);
    m_replySize += take.reply;
    const qsizetype rest = kept - take.reply;
    if (m_rules.bytes > 0 && m_replySize == m_rules.bytes) {
        endReply(at, End::Counted);
        follow(rest, lost, take);
        if (m_rules.quiet.count() == 0)
            m_phase = Phase::Done;
        return;
    }
    if (rest > 0 || lost > 0) {
        endReply(at, End::BufferFull);
        m_replyLost += rest + lost;
    }
}

void ReplyFraming::follow(qsizetype kept, qint64 lost, Take &take)
{
    if (cut()) {
        m_replyLost += kept + lost;
        return;
    }
    take.after = std::min(kept, m_rules.capacity - m_afterKept);
    m_afterKept += take.after;
    m_afterLost += kept - take.after + lost;
}

void ReplyFraming::endReply(Time at, End end)
{
    m_end = end;
    m_phase = Phase::Quieting;
    m_endedAt = at;
}

void ReplyFraming::timePassed(Time now)
{
    // Each end is dated when it was due, not when its timer was served.
    switch (m_phase) {
    case Phase::Waiting:
        if (now < m_rules.firstByte)
            return;
        m_end = End::Unanswered;
        m_phase = Phase::Quieting;
        m_endedAt = m_rules.firstByte;
        break;
    case Phase::Gathering:
        if (m_rules.bytes == 0 && now >= m_lastArrival + m_rules.pause)
            endReply(m_lastArrival + m_rules.pause, End::Paused);
        else if (m_rules.bytes > 0 && now >= m_firstByteAt + m_rules.longest)
            endReply(m_firstByteAt + m_rules.longest, End::TimeLimit);
        else
            return;
        break;
    case Phase::Quieting:
    case Phase::Done:
        break;
    }
    if (m_phase == Phase::Quieting && now >= quietDeadline())
        m_phase = Phase::Done;
}

void ReplyFraming::lineLost(Time at)
{
    endEarly(at, End::LineLost);
}

void ReplyFraming::interrupted(Time at)
{
    endEarly(at, End::Interrupted);
}

// A reply still coming is cut by what ended the exchange; one that had ended keeps its end.
void ReplyFraming::endEarly(Time at, End end)
{
    timePassed(at);
    if (m_phase == Phase::Gathering)
        m_end = end;
    m_phase = Phase::Done;
}

ReplyFraming::Time ReplyFraming::freeFrom() const
{
    return m_end == End::Unanswered ? m_endedAt + m_rules.lateReply : m_endedAt;
}

ReplyFraming::Time ReplyFraming::quietDeadline() const
{
    return std::max(freeFrom(), std::max(m_endedAt, m_lastArrival) + m_rules.quiet);
}

ReplyFraming::Time ReplyFraming::nextDeadline() const
{
    switch (m_phase) {
    case Phase::Waiting:
        return m_rules.firstByte;
    case Phase::Gathering:
        return m_rules.bytes > 0 ? m_firstByteAt + m_rules.longest
                                 : m_lastArrival + m_rules.pause;
    case Phase::Quieting:
        return quietDeadline();
    case Phase::Done:
        break;
    }
    return Time::max();
}
