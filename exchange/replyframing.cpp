#include "exchange/replyframing.h"

#include "settings/linesettings.h"
#include "link/line.h"

#include <algorithm>

namespace {

enum class Outcome { Open, Unanswered, Whole, Cut };

// What each way a reply ends comes to. Every end is named, so that a new one is not taken for
// any of these without a compiler warning.
Outcome outcomeOf(ReplyFraming::End end)
{
    using End = ReplyFraming::End;
    switch (end) {
    case End::None:
        break;
    case End::Unanswered:
        return Outcome::Unanswered;
    case End::Counted:
    case End::Paused:
        return Outcome::Whole;
    case End::TimeLimit:
    case End::BufferFull:
    case End::LineLost:
    case End::Interrupted:
        return Outcome::Cut;
    }
    return Outcome::Open;
}

} // namespace

QByteArray ReplyFraming::whatHasArrived(Line &link)
{
    return link.input();
}

ReplyFraming::Time ReplyFraming::linePause(const LineSettings &line, Time heldBack)
{
    using namespace std::chrono_literals;
    return std::max<Time>(20ms, line.timeFor(10)) + heldBack;
}

ReplyFraming::Time ReplyFraming::Rules::silence() const
{
    return pause ? Time(*pause) : linePause;
}

std::optional<ReplyFraming::Time> ReplyFraming::Rules::endingPause() const
{
    if (bytes > 0)
        return std::nullopt;
    return silence();
}

ReplyFraming::Rules ReplyFraming::exchangeRules(const Asked &asked, Time linePause, bool last)
{
    Rules rules;
    static_cast<Asked &>(rules) = asked;
    rules.linePause = linePause;
    // Before the next request a late tail must have come, or it would pass for the next reply;
    // after the last, a reply that a count ended ends the run at its last byte.
    rules.quiet = last && !rules.endingPause() && !asked.pause ? Time(0) : rules.silence();
    rules.lateReply = last ? Time(0) : Time(asked.wait);
    rules.capacity = Line::kReceiveCapacity;
    return rules;
}

ReplyFraming::ReplyFraming(const Rules &rules)
    : m_rules(rules)
{
}

bool ReplyFraming::answered() const
{
    const Outcome outcome = outcomeOf(m_end);
    return outcome == Outcome::Whole || outcome == Outcome::Cut;
}

bool ReplyFraming::cut() const
{
    return outcomeOf(m_end) == Outcome::Cut;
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
        // A byte that comes at the reply's longest time or later cuts it there. (A count that
        // is not reached by then has been cut at that time already.)
        if (at >= m_firstByteAt + m_rules.longest) {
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
    // A count above the capacity can never be reached, so such a reply ends as BufferFull or by
    // time.
    const qsizetype limit =
        m_rules.bytes > 0 ? std::min(m_rules.bytes, m_rules.capacity) : m_rules.capacity;
    take.reply = std::min(kept, limit - m_replySize);
    m_replySize += take.reply;
    const qsizetype rest = kept - take.reply;
    // With a count of 8 and 6 bytes held, a batch of 5 gives 2 to the reply and 3 to follow().
    if (m_rules.bytes > 0 && m_replySize == m_rules.bytes) {
        endReply(at, End::Counted);
        follow(rest, lost, take);
        if (m_rules.quiet.count() == 0)
            m_phase = Phase::Done;
        return;
    }
    // A reply that exactly fills the buffer goes on gathering; only a byte beyond it makes it cut.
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
    // What follows the reply has a capacity of its own, separate from the reply's.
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
        if (now < m_rules.wait)
            return;
        m_end = End::Unanswered;
        m_phase = Phase::Quieting;
        m_endedAt = m_rules.wait;
        break;
    case Phase::Gathering: {
        const auto [due, end] = gatheringEnd();
        if (now < due)
            return;
        endReply(due, end);
        break;
    }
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

// A reply that a pause ends has no deadline but its pause: its longest time cuts it only when a
// byte really comes that late. One that a count ends waits for no pause, only up to its longest
// time.
std::pair<ReplyFraming::Time, ReplyFraming::End> ReplyFraming::gatheringEnd() const
{
    if (const std::optional<Time> pause = m_rules.endingPause())
        return {m_lastArrival + *pause, End::Paused};
    return {m_firstByteAt + m_rules.longest, End::TimeLimit};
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
        return m_rules.wait;
    case Phase::Gathering:
        return gatheringEnd().first;
    case Phase::Quieting:
        return quietDeadline();
    case Phase::Done:
        break;
    }
    return Time::max();
}
