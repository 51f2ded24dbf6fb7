#pragma once

#include "link/comportcontrol.h"
#include "link/linename.h"
#include "settings/linesettings.h"

#include <QAbstractSocket>
#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include <chrono>
#include <optional>

class QTcpSocket;
class QTimer;

// A line to a device across the network: "socket://HOST:PORT", whose bytes are the device's as
// they are, or "rfc2217://HOST:PORT", a Telnet server that also sets the device's serial line
// (ComPortControl speaks with it). A connection takes its time, so opening is asked for and
// answered by a signal: opened() once the line is set, or openFailed() with the user's message.
// Afterwards it keeps every byte of the device's in its receive buffer until it is taken, as the
// local port's link does, and reports each fault once.
class NetworkLine : public QObject
{
    Q_OBJECT

public:
    static constexpr qsizetype kReceiveCapacity = 64 * 1024;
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
    void close();
    bool isOpen() const { return m_state == State::Open; }

    // Sends the bytes in order; false, and lineFailed(), when the line did not take them.
    bool output(const QByteArray &bytes);
    // Every waiting byte, in arrival order; the receive buffer is empty afterwards.
    QByteArray input();
    qint64 takeLostCount();

    // Sets the open line to these settings; each that the server does not take is told by
    // settingRefused(). A socket:// line has no settings of its own: nothing is sent.
    void applySettings(const LineSettings &settings);

signals:
    void opened();
    void openFailed(const QString &message);
    void received();
    void lineFailed(const QString &message);
    // Something the user should know that does not stop the line (a server that did not
    // answer DTR on).
    void notice(const QString &message);
    void settingRefused(const QString &message);

private:
    enum class State { Closed, Connecting, Settling, Negotiating, Open };

    void connected();
    void readArrived();
    void socketFailed(QAbstractSocket::SocketError error);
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
    qint64 m_lost = 0;
};
