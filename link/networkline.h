#pragma once

#include "link/comportcontrol.h"
#include "link/line.h"
#include "link/linename.h"
#include "settings/linesettings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

// A line to a device across the network: "socket://HOST:PORT", whose bytes are the device's as
// they are, or "rfc2217://HOST:PORT", a Telnet server that also sets the device's serial line
// (ComPortControl speaks with it). A connection takes its time, so opening is asked for and
// answered by a signal: opened() once the line is set, or openFailed() with the user's message.
// Afterwards it keeps every byte of the device's in its receive buffer until it is taken, as the
// local port's link does, and reports each fault once. It takes no lock: the server holds the
// device, and refuses a second connection itself.
class NetworkLine : public Line
{
    Q_OBJECT

public:
    // The longest a connection may take to be made: a server that is not there is said so
    // rather than after the system's own two minutes.
    static constexpr std::chrono::milliseconds kConnectBound{5000};
    // A server that cannot serve a socket:// line says so as soon as the connection is made
    // (ser2net writes why and closes), and a Telnet server begins its negotiation at once: a
    // socket:// line opens once neither came for this long, or for as long as the connection
    // took to be made (a round trip, and the name's look-up) when that is longer.
    static constexpr std::chrono::milliseconds kSettleFloor{20};

    explicit NetworkLine(QObject *parent = nullptr);
    NetworkLine(const ComPortControl::Rules &rules, QObject *parent);
    ~NetworkLine() override;

    // A network name (LineName::isNetwork()) and the line's settings, which an rfc2217:// line
    // sets on the device and a socket:// line leaves to its server.
    void open(const LineName &name, const LineSettings &settings);
    // The line named before (setName()), with the settings applied before.
    void setName(const LineName &name) { m_name = name; }
    void open() override { open(m_name, m_settings); }
    void close() override;
    bool isOpen() const override { return m_state == State::Open; }
    LineSettings settings() const override { return m_settings; }

    // Sends the bytes in order; false, and lineFailed(), when the line did not take them.
    bool output(const QByteArray &bytes) override;
    qsizetype inBufferCount() const override { return m_received.size(); }
    // Every waiting byte, in arrival order; the receive buffer is empty afterwards.
    QByteArray input() override;
    std::chrono::steady_clock::time_point lastReadAt() const override { return m_lastReadAt; }
    qint64 lostCount() const override { return m_lost; }
    qint64 takeLostCount() override;
    // ser2net waits for the line to pause before it sends (up to 20 ms of a stream), and without
    // TCP_NODELAY on its side a second segment waits for the client's delayed acknowledgement
    // (40 ms on Linux): a reply that the device sent at once came in two parts 41-46 ms apart.
    std::chrono::microseconds heldBack() const override { return kHeldBack; }
    static constexpr std::chrono::milliseconds kHeldBack{50};

    // Sets the open line to these settings; each that the server does not take is told by
    // settingRefused(), since only the server's answer can say. A socket:// line has no
    // settings of its own: nothing is sent. Never refuses at once.
    std::optional<SettingRefusal> applySettings(const LineSettings &settings) override;

private:
    enum class State { Closed, Connecting, Settling, Negotiating, Open };

    void connected();
    void readArrived();
    void socketFailed(QAbstractSocket::SocketError error);
    bool stillConnected();
    void deadlineReached();
    // What the dialogue with the server has come to: bytes to send, answers, the next deadline.
    void serve();
    void answered(const ComPortControl::Result &result);
    bool flush();
    void keep(const QByteArray &data);
    void fail(const QString &message);
    void becomeOpen();
    ComPortControl::Time now() const;

    ComPortControl::Rules m_rules;
    QTcpSocket *m_socket = nullptr;
    QTimer *m_timer = nullptr;
    State m_state = State::Closed;
    LineName m_name;
    LineSettings m_settings;
    std::optional<ComPortControl> m_control;
    QElapsedTimer m_clock;
    QByteArray m_received;
    std::chrono::steady_clock::time_point m_lastReadAt;
    qint64 m_lost = 0;
};
