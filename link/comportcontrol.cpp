#include "link/comportcontrol.h"

#include <algorithm>
#include <utility>

namespace {

// Telnet options (RFC 856, 858, 2217).
constexpr quint8 kBinary = 0;
constexpr quint8 kSuppressGoAhead = 3;
constexpr quint8 kComPortOption = 44;

// The COM-PORT-OPTION's commands as the client sends them; the server's answers and its own
// commands are these plus 100. The commands that set the line's settings, and their values,
// are the setting catalog's.
constexpr quint8 kSignature = 0;
constexpr quint8 kFlowControlSuspend = 8;
constexpr quint8 kFlowControlResume = 9;
constexpr quint8 kServerOffset = 100;

// SET-CONTROL's value for DTR on.
constexpr quint8 kDtrOn = 8;

quint8 commandOf(ComPortControl::Setting setting)
{
    // DTR shares its command with the flow control.
    return SettingCatalog::rfc2217Command(ComPortControl::optionOf(setting));
}

constexpr ComPortControl::Setting kLineSettings[] = {
    ComPortControl::Setting::BaudRate, ComPortControl::Setting::DataSize,
    ComPortControl::Setting::Parity, ComPortControl::Setting::StopSize,
    ComPortControl::Setting::FlowControl,
};

bool weDo(quint8 option)
{
    return option == kComPortOption || option == kBinary || option == kSuppressGoAhead;
}

bool theyMayDo(quint8 option)
{
    return option == kBinary || option == kSuppressGoAhead;
}

} // namespace

ComPortControl::ComPortControl(const LineSettings &line)
    : ComPortControl(line, Rules())
{
}

ComPortControl::ComPortControl(const LineSettings &line, const Rules &rules)
    : m_rules(rules)
    , m_line(line)
{
}

QByteArray ComPortControl::valueOf(Setting setting, const LineSettings &line)
{
    if (setting == Setting::Dtr)
        return QByteArray(1, char(kDtrOn));
    return SettingCatalog::rfc2217Value(optionOf(setting), line);
}

PortOption ComPortControl::optionOf(Setting setting)
{
    switch (setting) {
    case Setting::BaudRate:
        return PortOption::Speed;
    case Setting::DataSize:
        return PortOption::DataBits;
    case Setting::Parity:
        return PortOption::Parity;
    case Setting::StopSize:
        return PortOption::StopBits;
    case Setting::FlowControl:
    case Setting::Dtr:
        break;
    }
    return PortOption::FlowControl;
}

std::optional<int> ComPortControl::qtValueOf(Setting setting, const QByteArray &value)
{
    if (setting == Setting::Dtr) {
        if (value.size() == 1 && quint8(value.at(0)) == kDtrOn)
            return int(kDtrOn);
        return std::nullopt;
    }
    return SettingCatalog::fromRfc2217(optionOf(setting), value);
}

void ComPortControl::start(Time now)
{
    m_offeredAt = now;
    for (const quint8 option : {kComPortOption, kBinary, kSuppressGoAhead}) {
        m_ours[option].side = Side::Asked;
        m_outgoing += TelnetCodec::option(TelnetCodec::kWill, option);
    }
    for (const quint8 option : {kBinary, kSuppressGoAhead}) {
        m_theirs[option].side = Side::Asked;
        m_outgoing += TelnetCodec::option(TelnetCodec::kDo, option);
    }
}

QByteArray ComPortControl::arrived(Time at, const QByteArray &bytes)
{
    const TelnetCodec::Decoded decoded = m_codec.decode(bytes);
    for (const TelnetCodec::Event &event : decoded.events) {
        switch (event.kind) {
        case TelnetCodec::Event::Kind::Option:
            optionCommand(at, event.command, event.option);
            break;
        case TelnetCodec::Event::Kind::Subnegotiation:
            if (event.option == kComPortOption)
                comPortCommand(at, event.value);
            break;
        case TelnetCodec::Event::Kind::Command:
        case TelnetCodec::Event::Kind::Dropped:
            // No other command asks anything of a client, and a subnegotiation that was never
            // whole answers nothing.
            break;
        }
    }
    return decoded.data;
}

void ComPortControl::optionCommand(Time at, quint8 command, quint8 option)
{
    const bool server = command == TelnetCodec::kWill || command == TelnetCodec::kWont;
    OptionState &state = server ? m_theirs[option] : m_ours[option];
    const bool wanted = server ? theyMayDo(option) : weDo(option);
    const quint8 yes = server ? TelnetCodec::kDo : TelnetCodec::kWill;
    const quint8 no = server ? TelnetCodec::kDont : TelnetCodec::kWont;
    const bool enable = command == TelnetCodec::kWill || command == TelnetCodec::kDo;

    if (enable) {
        if (state.side == Side::Yes)
            return;
        if (state.side == Side::No) {
            if (!wanted) {
                // Refused once: a server that asks again gets no second answer.
                if (!state.refused)
                    m_outgoing += TelnetCodec::option(no, option);
                state.refused = true;
                return;
            }
            m_outgoing += TelnetCodec::option(yes, option);
        }
        // Asked: this is the answer to the client's own request, and is not answered.
        state.side = Side::Yes;
        if (!server && option == kComPortOption)
            comPortAgreed(at);
        return;
    }
    // A side that stops an option in use is told that it stopped; a refusal of what the client
    // asked for is an answer, and is not answered.
    const Side before = state.side;
    state.side = Side::No;
    if (before == Side::Yes)
        m_outgoing += TelnetCodec::option(no, option);
    if (!server && option == kComPortOption && before != Side::No)
        comPortRefused();
}

void ComPortControl::comPortAgreed(Time at)
{
    if (m_phase != Phase::Offering)
        return;
    m_phase = Phase::Opening;
    queueLine(m_line);
    m_queue.append({Setting::Dtr, valueOf(Setting::Dtr, m_line)});
    sendNext(at);
}

void ComPortControl::comPortRefused()
{
    if (m_phase == Phase::NoComPort || m_phase == Phase::Refused)
        return;
    // A setting on its way gets no answer from a server that no longer controls the line.
    if (m_current)
        m_results.append({m_current->setting, Result::Outcome::Unanswered, m_current->value, {}});
    m_queue.clear();
    m_current.reset();
    m_declined = true;
    m_phase = Phase::NoComPort;
}

void ComPortControl::comPortCommand(Time at, const QByteArray &value)
{
    if (value.isEmpty())
        return;
    const quint8 command = quint8(value.at(0));
    const QByteArray rest = value.mid(1);
    switch (command) {
    case kServerOffset + kSignature:
        // Without text it asks for the client's; with text it is the server's own.
        if (rest.isEmpty())
            m_outgoing += TelnetCodec::subnegotiation(kComPortOption,
                                                      char(kSignature) + m_rules.signature);
        else
            m_serverSignature = rest;
        return;
    case kServerOffset + kFlowControlSuspend:
        m_suspended = true;
        return;
    case kServerOffset + kFlowControlResume:
        m_suspended = false;
        return;
    default:
        // The answer to a setting. One for a setting that is not waiting for one (a late one,
        // or one the server sends of its own accord) is credited to none; NOTIFY-LINESTATE,
        // NOTIFY-MODEMSTATE and anything this client does not know tell it nothing it acts on.
        if (m_current && command == kServerOffset + commandOf(m_current->setting)) {
            finish(at, rest == m_current->value ? Result::Outcome::Taken : Result::Outcome::Other,
                   rest);
        }
        return;
    }
}

void ComPortControl::queueLine(const LineSettings &line)
{
    for (const Setting setting : kLineSettings) {
        const QByteArray value = valueOf(setting, line);
        m_queue.removeIf([setting](const Step &step) { return step.setting == setting; });
        const bool needed = m_current && m_current->setting == setting
            ? m_current->value != value
            : m_answered[std::size_t(setting)] != value;
        if (!needed)
            continue;
        const auto later = std::find_if(m_queue.begin(), m_queue.end(), [setting](const Step &step) {
            return step.setting > setting;
        });
        m_queue.insert(later, {setting, value});
    }
}

void ComPortControl::change(Time now, const LineSettings &line)
{
    m_line = line;
    if (m_phase != Phase::Opening && m_phase != Phase::Ready)
        return;
    queueLine(line);
    sendNext(now);
}

void ComPortControl::sendNext(Time now)
{
    if (m_current || m_queue.isEmpty())
        return;
    m_current = m_queue.takeFirst();
    m_currentSentAt = now;
    // The line is set once its settings are answered: DTR, always the opening's last step, has
    // its answer awaited while the line is in use, since a server on a line without modem
    // signals never gives one, and waiting for it would hold every opening for the whole bound.
    if (m_phase == Phase::Opening && m_current->setting == Setting::Dtr)
        m_phase = Phase::Ready;
    m_outgoing += TelnetCodec::subnegotiation(
        kComPortOption, char(commandOf(m_current->setting)) + m_current->value);
}

void ComPortControl::finish(Time now, Result::Outcome outcome, const QByteArray &answered)
{
    const Step step = *m_current;
    m_current.reset();
    m_results.append({step.setting, outcome, step.value, answered});
    m_answered[std::size_t(step.setting)] =
        outcome == Result::Outcome::Unanswered ? std::nullopt : std::optional(answered);
    if (m_phase == Phase::Opening && outcome != Result::Outcome::Taken) {
        m_queue.clear();
        m_phase = Phase::Refused;
        return;
    }
    sendNext(now);
}

void ComPortControl::timePassed(Time now)
{
    if (m_phase == Phase::Offering && now >= m_offeredAt + m_rules.answer) {
        m_phase = Phase::NoComPort;
        return;
    }
    if (m_current && now >= m_currentSentAt + m_rules.answer)
        finish(now, Result::Outcome::Unanswered, {});
}

ComPortControl::Time ComPortControl::nextDeadline() const
{
    if (m_phase == Phase::Offering)
        return m_offeredAt + m_rules.answer;
    if (m_current)
        return m_currentSentAt + m_rules.answer;
    return Time::max();
}

void ComPortControl::send(const QByteArray &data)
{
    m_outgoing += TelnetCodec::escaped(data);
}

QByteArray ComPortControl::takeOutgoing()
{
    return std::exchange(m_outgoing, {});
}

QList<ComPortControl::Result> ComPortControl::takeResults()
{
    return std::exchange(m_results, {});
}
