/*
 * Splits a server's Telnet stream into data and events, and frames what goes back. decode() copies
 * runs of plain data whole and takes bytes after an IAC one at a time through a state machine. Its
 * state, pending command, option and partial value live in members, so one decoder must see one
 * stream's reads in order. command() and keep() do the steps that several states share, while the
 * framing functions are static and touch none of that state.
 */
#include "link/telnetcodec.h"

TelnetCodec::Decoded TelnetCodec::decode(const QByteArray &bytes)
{
    Decoded decoded;
    qsizetype i = 0;
    while (i < bytes.size()) {
        if (m_state == State::Data) {
            // The device's bytes up to the next IAC go as they are.
            const qsizetype iac = bytes.indexOf(char(kIac), i);
            const qsizetype end = iac < 0 ? bytes.size() : iac;
            decoded.data.append(bytes.constData() + i, end - i);
            i = end;
            // With no IAC left, the state stays Data and the next read starts as plain data.
            if (iac < 0)
                break;
            m_state = State::Iac;
            ++i;
            continue;
        }
        // The byte is consumed before the switch, so each state below handles exactly one.
        const quint8 byte = quint8(bytes.at(i++));
        switch (m_state) {
        case State::Data:
            break;
        case State::Iac:
            command(byte, decoded);
            break;
        case State::Option:
            decoded.events.append({Event::Kind::Option, m_command, byte, {}});
            m_state = State::Data;
            break;
        case State::SubOption:
            m_option = byte;
            m_value.clear();
            m_overlong = false;
            m_state = State::Sub;
            break;
        case State::Sub:
            if (byte == kIac)
                m_state = State::SubIac;
            else
                keep(byte, decoded);
            break;
        case State::SubIac:
            if (byte == kIac) {
                // An escaped 0xFF of the value.
                keep(byte, decoded);
                m_state = State::Sub;
                break;
            }
            if (byte == kSe) {
                // An overlong value was already reported as Dropped by keep(), so its end adds no
                // second event.
                if (!m_overlong)
                    decoded.events.append({Event::Kind::Subnegotiation, kSb, m_option, m_value});
                m_value.clear();
                m_overlong = false;
                m_state = State::Data;
                break;
            }
            // RFC 855 knows no other command inside a subnegotiation. What stands so far is cut,
            // not a value, and the command is read as a command.
            if (!m_overlong)
                decoded.events.append({Event::Kind::Dropped, kSb, m_option, {}});
            m_value.clear();
            m_overlong = false;
            // command() sets the next state on each of its paths. IAC SB 1 5 IAC DO 3 thus gives
            // Dropped for option 1, then DO for option 3.
            command(byte, decoded);
            break;
        }
    }
    return decoded;
}

void TelnetCodec::keep(quint8 byte, Decoded &decoded)
{
    if (m_overlong)
        return;
    // Tested before appending: a value of exactly 4096 bytes is still delivered, and the 4097th
    // drops it. A doubled 0xFF counts once.
    if (m_value.size() == kSubnegotiationCapacity) {
        m_overlong = true;
        m_value.clear();
        decoded.events.append({Event::Kind::Dropped, kSb, m_option, {}});
        return;
    }
    m_value.append(char(byte));
}

void TelnetCodec::command(quint8 byte, Decoded &decoded)
{
    switch (byte) {
    case kIac:
        decoded.data.append(char(kIac));
        m_state = State::Data;
        break;
    case kDo:
    case kDont:
    case kWill:
    case kWont:
        m_command = byte;
        m_state = State::Option;
        break;
    case kSb:
        m_state = State::SubOption;
        break;
    default:
        // An SE with no subnegotiation open also ends up here.
        decoded.events.append({Event::Kind::Command, byte, 0, {}});
        m_state = State::Data;
        break;
    }
}

QByteArray TelnetCodec::escaped(const QByteArray &data)
{
    QByteArray framed;
    framed.reserve(data.size() + data.count(char(kIac)));
    for (const char byte : data) {
        framed.append(byte);
        if (quint8(byte) == kIac)
            framed.append(byte);
    }
    return framed;
}

QByteArray TelnetCodec::option(quint8 command, quint8 option)
{
    QByteArray framed;
    framed.append(char(kIac)).append(char(command)).append(char(option));
    return framed;
}

QByteArray TelnetCodec::subnegotiation(quint8 option, const QByteArray &value)
{
    QByteArray framed;
    framed.append(char(kIac)).append(char(kSb)).append(char(option));
    // Only the value is doubled; the framing IACs must stay single to be read as commands. Option
    // 1 with value 05 FF becomes FF FA 01 05 FF FF FF F0.
    framed.append(escaped(value));
    framed.append(char(kIac)).append(char(kSe));
    return framed;
}
