#pragma once

#include "link/telnetcodec.h"

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>

#include <optional>

inline constexpr quint8 kComPort = 44;

// A server that plays the device's side: it gives back every byte of the device's it is sent
// (a device that echoes), and as a Telnet server it greets as ser2net does and answers each
// setting with the value asked, unless told to answer another, or none. Told to refuse, it says
// its words (if any) as soon as a client connects, and hangs up, as a busy server does.
class ScriptedServer : public QObject
{
public:
    enum class Kind { Telnet, Raw };

    explicit ScriptedServer(Kind kind)
        : m_kind(kind)
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            m_peer = m_server.nextPendingConnection();
            if (m_refusal) {
                // Handed to the system first, the words go before the close. (Under Wine a
                // disconnectFromHost() with words still to write did not close the connection
                // within the line's second.) What the client sent, left unread, makes the
                // close a reset, as a real server's close does.
                m_peer->write(*m_refusal);
                m_peer->flush();
                m_peer->abort();
                return;
            }
            connect(m_peer, &QTcpSocket::readyRead, this, [this] { serve(); });
            if (m_kind == Kind::Telnet) {
                // What ser2net says at a connection.
                m_peer->write(QByteArray::fromHex("fffb03fffd03fffb01fffe01fffd00fffb00fffd2c")
                              + TelnetCodec::subnegotiation(kComPort, QByteArray::fromHex("6b00")));
            }
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost, 0); }
    quint16 port() const { return m_server.serverPort(); }
    // The answer to a setting, by the client's command and value in hexadecimal ("0208");
    // an empty answer is none at all.
    void answer(const QByteArray &askedHex, const QByteArray &answerHex)
    {
        m_answers.insert(QByteArray::fromHex(askedHex), QByteArray::fromHex(answerHex));
    }
    void refuse(const QByteArray &said) { m_refusal = said; }
    QByteArray deviceBytes() const { return m_device; }
    void hangUp() { m_peer->disconnectFromHost(); }

private:
    void serve()
    {
        const QByteArray bytes = m_peer->readAll();
        if (m_kind == Kind::Raw) {
            m_device += bytes;
            m_peer->write(bytes);
            return;
        }
        const TelnetCodec::Decoded decoded = m_codec.decode(bytes);
        m_device += decoded.data;
        m_peer->write(TelnetCodec::escaped(decoded.data));
        for (const TelnetCodec::Event &event : decoded.events) {
            if (event.kind != TelnetCodec::Event::Kind::Subnegotiation || event.option != kComPort
                || event.value.isEmpty())
                continue;
            const QByteArray value = m_answers.value(event.value, event.value.mid(1));
            if (!value.isEmpty() || !m_answers.contains(event.value))
                m_peer->write(TelnetCodec::subnegotiation(kComPort, char(event.value.at(0) + 100) + value));
        }
    }

    Kind m_kind;
    QTcpServer m_server;
    QTcpSocket *m_peer = nullptr;
    TelnetCodec m_codec;
    QHash<QByteArray, QByteArray> m_answers;
    QByteArray m_device;
    std::optional<QByteArray> m_refusal;
};

