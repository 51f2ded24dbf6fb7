#include "window/receiveexchange.h"

#include "link/seriallink.h"
#include "toolkit/eventpump.h"

ReceiveExchange::ReceiveExchange(SerialLink &link, EventPump &pump)
    : m_link(link)
    , m_pump(pump)
{
}

std::optional<QByteArray> ReceiveExchange::run()
{
    // The device expects the two request bytes as two separate writes.
    if (!m_link.output(QByteArray(1, char(kRequestFirst))))
        return std::nullopt;
    if (!m_link.output(QByteArray(1, char(kRequestSecond))))
        return std::nullopt;
    const bool ended = !m_pump.waitUntil([this] {
        return m_link.inBufferCount() > 0 || !m_link.portOpen();
    });
    // Bytes that came before a line fault are still shown; a fault with nothing received ends
    // here, and the line's own report follows.
    if (ended || m_link.inBufferCount() == 0)
        return std::nullopt;
    return m_link.input();
}
