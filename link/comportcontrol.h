#pragma once

#include "link/telnetcodec.h"
#include "settings/linesettings.h"
#include "settings/settingcatalog.h"

#include <QByteArray>
#include <QList>

#include <array>
#include <chrono>
#include <optional>

// The Telnet side of an rfc2217:// line: agreeing with the server that it controls the device's
// serial line (RFC 2217, the COM-PORT-OPTION), setting the line, and telling the device's bytes
// from the server's. This class has no socket and no timer, so that the whole dialogue can be
// checked against a table: whoever drives it hands it what the server sent and the time passing
// (at nextDeadline() at the latest), with times counted from any one origin, and sends what
// takeOutgoing() gives, in order.
//
// At the start the client offers WILL COM-PORT-OPTION, asks for BINARY both ways and for SGA, and
// waits for the server's DO COM-PORT-OPTION. Every other option is refused, each only once:
// an answer to what the client asked is never answered, so no two sides can keep each other
// talking. Then the line's settings go out in the order RFC 2217 recommends (speed, data bits,
// parity, stop bits, then the flow control, then DTR on), each only after the one before it has
// been answered or its wait has run out. The server answers with the value it set; that answer
// is the check, as the read-back is for a local port: the value asked, taken; another value or
// no answer within the bound, refused. A server may answer what it set rather than what the
// device kept, so the answer says no more than that the server took the value. A DTR without
// answer is no failure: servers on devices without modem lines answer none. So the line is
// ready as soon as DTR goes out, and DTR's answer, or the end of its wait, comes as a result
// while the line is in use.
class ComPortControl
{
public:
    using Time = std::chrono::microseconds;

    struct Rules
    {
        // The longest wait for the server's DO COM-PORT-OPTION and for each answer. Locally
        // an answer takes a fraction of a millisecond; one second is generous.
        Time answer{std::chrono::seconds(1)};
        // What the client tells a server that asks for its signature.
        QByteArray signature = "recepcion-serial";
    };

    enum class Setting { BaudRate, DataSize, Parity, StopSize, FlowControl, Dtr };

    enum class Phase {
        // Waiting for the server's DO COM-PORT-OPTION.
        Offering,
        // The line's settings are going out.
        Opening,
        // The line is set; DTR's answer, or a change, may be on its way.
        Ready,
        // The server refused the COM-PORT-OPTION, or never agreed to it within the bound: a
        // port that speaks no RFC 2217 (a raw TCP port, or a plain Telnet server).
        NoComPort,
        // The server did not take one of the line's settings at the opening.
        Refused,
    };

    // How the server answered one setting.
    struct Result
    {
        enum class Outcome { Taken, Other, Unanswered };
        Setting setting = Setting::BaudRate;
        Outcome outcome = Outcome::Unanswered;
        // The setting's value as RFC 2217 writes it: what was asked, and what the server
        // answered (for Other; it may be no value of the setting at all).
        QByteArray asked;
        QByteArray answered;

        bool operator==(const Result &) const = default;
    };

    explicit ComPortControl(const LineSettings &line);
    ComPortControl(const LineSettings &line, const Rules &rules);

    // The offers that open the dialogue; call it once, as soon as the connection is made.
    void start(Time now);
    // What the server sent at `at`; gives the device's bytes in it.
    QByteArray arrived(Time at, const QByteArray &bytes);
    void timePassed(Time now);
    // Until then, nothing changes unless bytes arrive.
    Time nextDeadline() const;

    // Sets the line to these settings: each of them that the server has not answered as taken
    // goes out in turn, in the order of the opening, each waiting for its own answer.
    void change(Time now, const LineSettings &line);
    // The device's bytes, framed, behind whatever is already waiting to go.
    void send(const QByteArray &data);
    // Everything to be written to the server, in order; taken from here.
    QByteArray takeOutgoing();

    Phase phase() const { return m_phase; }
    // The answers since the last take, in the order they came (or their waits ran out).
    QList<Result> takeResults();
    // A setting is waiting for its answer, or to go out.
    bool busy() const { return m_current.has_value() || !m_queue.isEmpty(); }
    // The server asked the client to hold its data (FLOWCONTROL-SUSPEND) and has not yet
    // released it (FLOWCONTROL-RESUME).
    bool suspended() const { return m_suspended; }
    // Whether the server refused the COM-PORT-OPTION outright (DONT), rather than never
    // answering it.
    bool declined() const { return m_declined; }
    // What the server said it is, when it said so.
    QByteArray serverSignature() const { return m_serverSignature; }

    // RFC 2217's form of each setting of a line.
    static QByteArray valueOf(Setting setting, const LineSettings &line);
    // The port option that a setting of the line is (DTR is none: it reads as the flow control,
    // which shares its command).
    static PortOption optionOf(Setting setting);
    // The value in Qt's terms (bit/s, or the enum's value) that RFC 2217's form stands for;
    // nothing when it stands for none of the setting's values.
    static std::optional<int> qtValueOf(Setting setting, const QByteArray &value);

private:
    struct Step
    {
        Setting setting;
        QByteArray value;
    };

    // Telnet's view of one option on one side (RFC 1143): not in use, asked for and awaiting
    // the answer, in use. `refused` marks an option already refused once.
    enum class Side { No, Asked, Yes };
    struct OptionState
    {
        Side side = Side::No;
        bool refused = false;
    };

    void optionCommand(Time at, quint8 command, quint8 option);
    void comPortCommand(Time at, const QByteArray &value);
    void comPortAgreed(Time at);
    void comPortRefused();
    void queueLine(const LineSettings &line);
    void sendNext(Time now);
    void finish(Time now, Result::Outcome outcome, const QByteArray &answered);

    Rules m_rules;
    LineSettings m_line;
    TelnetCodec m_codec;
    Phase m_phase = Phase::Offering;
    Time m_offeredAt{0};
    QByteArray m_outgoing;
    // The options as the client does them (WILL/WONT) and as the server does them (DO/DONT).
    std::array<OptionState, 256> m_ours;
    std::array<OptionState, 256> m_theirs;
    QList<Step> m_queue;
    std::optional<Step> m_current;
    Time m_currentSentAt{0};
    // What the server last answered for each setting; nothing while unknown (never asked, or
    // unanswered).
    std::array<std::optional<QByteArray>, 6> m_answered;
    QList<Result> m_results;
    bool m_suspended = false;
    bool m_declined = false;
    QByteArray m_serverSignature;
};
