#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// The Telnet framing of a line across the network (RFC 854 and 855): what a server sends is
// split into the device's bytes and the server's commands, and what goes to it is framed.
//
// The server's bytes come in reads of any size, so the decoder keeps its state from one read
// to the next: an IAC at the end of one read, or a subnegotiation split in two, continues in
// the next. The line runs in BINARY mode both ways, where a CR is a byte like any other: the
// decoder drops no NUL after it (the servers in use add none), so no byte of the device's is
// lost.
class TelnetCodec
{
public:
    static constexpr quint8 kIac = 255;
    static constexpr quint8 kDont = 254;
    static constexpr quint8 kDo = 253;
    static constexpr quint8 kWont = 252;
    static constexpr quint8 kWill = 251;
    static constexpr quint8 kSb = 250;
    static constexpr quint8 kSe = 240;

    // A subnegotiation holds at most this many bytes. Those of a serial line's control are a few
    // bytes, a server's signature a line of text; one that grows past this is no subnegotiation
    // the line can use, and keeping it would let a server that never ends one fill the memory.
    static constexpr qsizetype kSubnegotiationCapacity = 4096;

    struct Event
    {
        enum class Kind {
            // DO, DONT, WILL or WONT (command) for an option.
            Option,
            // A subnegotiation of an option, its value's doubled 0xFF undone.
            Subnegotiation,
            // Any other command (NOP, GA, AYT, BRK...), read and otherwise ignored.
            Command,
            // A subnegotiation that is not given: it grew past the capacity (its rest, up to
            // its IAC SE, is read and dropped), or another command cut it before its IAC SE.
            Dropped,
        };
        Kind kind = Kind::Command;
        quint8 command = 0;
        quint8 option = 0;
        QByteArray value;

        bool operator==(const Event &) const = default;
    };

    // The device's bytes of a read, in order, and the server's commands in it, in order.
    struct Decoded
    {
        QByteArray data;
        QList<Event> events;
    };
    Decoded decode(const QByteArray &bytes);

    // The device's bytes, each 0xFF doubled.
    static QByteArray escaped(const QByteArray &data);
    // IAC, the command and the option.
    static QByteArray option(quint8 command, quint8 option);
    // IAC SB, the option, the value with each 0xFF doubled, IAC SE.
    static QByteArray subnegotiation(quint8 option, const QByteArray &value);

private:
    enum class State { Data, Iac, Option, SubOption, Sub, SubIac };

    void command(quint8 byte, Decoded &decoded);
    // One more byte of the subnegotiation's value, unless it has grown past the capacity.
    void keep(quint8 byte, Decoded &decoded);

    State m_state = State::Data;
    quint8 m_command = 0;
    quint8 m_option = 0;
    QByteArray m_value;
    // The subnegotiation being read grew past the capacity: the rest of it is dropped.
    bool m_overlong = false;
};
