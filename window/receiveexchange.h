#pragma once

#include <QByteArray>

#include <optional>

class EventPump;
class SerialLink;

// One press of "Recibir": the request goes out, the window stays live while the device answers,
// and everything received by the time the first byte is there is the reply.
class ReceiveExchange
{
public:
    static constexpr quint8 kRequestFirst = 0xFE;
    static constexpr quint8 kRequestSecond = 0x18;

    ReceiveExchange(SerialLink &link, EventPump &pump);

    // The reply, never empty; nothing when the program ended during the wait or the line failed
    // before any byte came.
    std::optional<QByteArray> run();

private:
    SerialLink &m_link;
    EventPump &m_pump;
};
