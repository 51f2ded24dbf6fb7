#pragma once

#include "link/line.h"
#include "link/portid.h"
#include "link/settingrefusal.h"
#include "settings/linesettings.h"

#include <QByteArray>
#include <QSerialPort>

#include <chrono>
#include <memory>
#include <optional>
#include <variant>

class PortOpening;

// The line over a local serial port. It owns the port, keeps every received byte in its own
// receive buffer until it is taken, and turns the port's faults into one report each.
class SerialLink : public Line
{
    Q_OBJECT

public:
    explicit SerialLink(QObject *parent = nullptr);
    ~SerialLink() override;

    PortId port() const { return m_id; }
    void setPort(const PortId &port);
    LineSettings settings() const override { return m_settings; }

    // Opening uses the current port and settings; on failure failureMessage() says why, in words
    // for the user. Closing releases the device and its lock at once.
    bool setPortOpen(bool open);
    // Opens with the port that the opening has opened, when it is this link's port with this
    // link's settings; otherwise the opening is closed and the port opened here.
    bool openFrom(PortOpening &opening);
    bool portOpen() const;
    QString failureMessage() const { return m_failure; }

    // The line's opening: the port opens at once, and opened() or openFailed() comes before
    // open() returns.
    void open() override;
    void close() override { setPortOpen(false); }
    bool isOpen() const override { return portOpen(); }

    // Sends the bytes in order; an empty array sends nothing. A failed write is reported through
    // lineFailed and gives false.
    bool output(const QByteArray &bytes) override;

    qsizetype inBufferCount() const override { return m_received.size(); }

    // Every waiting byte, in arrival order; the receive buffer is empty afterwards.
    QByteArray input() override;
    // When bytes were last read from the port, as soon as the system handed them over: every
    // byte waiting had arrived by then. The system keeps no time for the bytes it holds, so
    // those read in one go (after the program could not run for a while) share this time.
    std::chrono::steady_clock::time_point lastReadAt() const override { return m_lastReadAt; }

    // Bytes that did not fit into the receive buffer since the last take.
    qint64 lostCount() const override { return m_lost; }
    qint64 takeLostCount() override;

    // Changes the open line in place, and reads it back: what the port did not truly take is
    // refused as if the system had refused it. Then the line keeps its old settings and the
    // reason is returned.
    std::optional<SettingRefusal> applySettings(const LineSettings &settings) override;

    // Opens the new port with the current settings and only then closes the old one, so a port
    // that cannot be opened leaves the line as it was. Gives the user's message on failure.
    std::optional<QString> switchPort(const PortId &port);

    // The first half of an opening, which touches no link and may run on any thread: the
    // checks before Qt's open, and the open itself. The port has no parent; the link that takes
    // it makes the rest of the opening.
    using Opened = std::variant<std::unique_ptr<QSerialPort>, QString>;
    static Opened openDevice(const PortId &id, const LineSettings &settings);

private:
    bool adopt(Opened opened);
    // The second half, for a port the first half opened: this link's watch on it and what is
    // checked on the open line. Gives the port, now the link's child, or the user's message.
    using Finished = std::variant<QSerialPort *, QString>;
    Finished finishOpening(Opened opened, const PortId &id);
    void takeArrived(QSerialPort *source);
    void keep(const QByteArray &chunk);
    // Whether a read or write error is dealt with here: a line that only pushed back, or a read
    // that found nothing, goes on; a fault whose operation is found here is reported so. Each
    // system's own (seriallink_unix.cpp, seriallink_win.cpp).
    bool settledHere(QSerialPort *source, QSerialPort::SerialPortError error, const QString &cause);
    // Reads the port past Qt once, keeping what comes; gives the system's words if it fails.
    // Unix only, where settledHere() uses it.
    std::optional<QString> readDirectly(QSerialPort *source);
    void handleError(QSerialPort *source, QSerialPort::SerialPortError error);
    void fail(const QString &message);
    // Closing waits, a bounded time, for what was written to leave the line, unless the line
    // is already lost. Gives how many bytes did not leave.
    enum class Drain { Wait, Discard };
    qint64 closePort(Drain drain = Drain::Wait);
    qint64 waitUntilSent(QSerialPort *port) const;

    QSerialPort *m_port = nullptr;
    PortId m_id;
    LineSettings m_settings;
    QByteArray m_received;
    std::chrono::steady_clock::time_point m_lastReadAt;
    qint64 m_lost = 0;
    // Errors raised while we open or reconfigure the port are answered through return values.
    int m_configuring = 0;
    bool m_failed = false;
    QString m_failure;
};
