#pragma once

#include "link/settingrefusal.h"
#include "settings/linesettings.h"
#include "settings/settingcatalog.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

// A line to the device, whatever carries it: the local serial port (SerialLink) or a line
// across the network (NetworkLine). The exchange and the query talk to this face only, as code
// over a QIODevice does not ask whether it has a file or a socket.
//
// Opening is asked for and answered by a signal, since a network line has to connect and agree
// on the line with its server first: open() ends in opened() or in openFailed() with the user's
// message. A line that can open at once (the local port) answers before open() returns; so may
// a network line whose connection the system refuses at once (Wine reports it inside the
// connect call). Whoever opens a line is ready for either answer before calling open().
class Line : public QObject
{
    Q_OBJECT

public:
    // The receive buffer holds this much; what arrives while it is full is counted as lost.
    static constexpr qsizetype kReceiveCapacity = 64 * 1024;

    explicit Line(QObject *parent = nullptr)
        : QObject(parent)
    {
    }

    // The line's settings: those it opens with, and those it runs at once open.
    virtual LineSettings settings() const = 0;
    // A closed line keeps the settings to open with, and refuses nothing. An open one changes
    // in place: a refusal that is known at once is returned, and the line keeps its old
    // settings; one that a server answers later comes by settingRefused().
    virtual std::optional<SettingRefusal> applySettings(const LineSettings &settings) = 0;

    virtual void open() = 0;
    // Closes the line and releases what it held (a device and its lock, a connection) at once.
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Sends the bytes in order; an empty array sends nothing. A failed write is reported through
    // lineFailed and gives false.
    virtual bool output(const QByteArray &bytes) = 0;

    virtual qsizetype inBufferCount() const = 0;
    // Every waiting byte, in arrival order; the receive buffer is empty afterwards.
    virtual QByteArray input() = 0;
    // When bytes were last taken from the system: every byte waiting had arrived by then.
    virtual std::chrono::steady_clock::time_point lastReadAt() const = 0;
    // Bytes that did not fit into the receive buffer since the last take.
    virtual qint64 lostCount() const = 0;
    virtual qint64 takeLostCount() = 0;
    // How long the line itself may hold back bytes that the device sent without a pause, which
    // a reply's pause must outlast: nothing for a local port beyond its adapter's own.
    virtual std::chrono::microseconds heldBack() const { return std::chrono::microseconds(0); }

signals:
    void opened();
    void openFailed(const QString &message);
    // New bytes are waiting in the receive buffer (or were counted as lost, when it is full).
    void received();
    // The line broke (device unplugged, connection lost, write refused). The line is already
    // closed; sent once.
    void lineFailed(const QString &message);
    // Something the user should know that does not stop the line (an adapter or a server that
    // refused DTR, bytes that never left a port that was closed). Sent once per fault.
    void notice(const QString &message);
    // A change of settings that the line's far end refused after applySettings() returned, in
    // the words of the port's messages, and which of the port's options it was.
    void settingRefused(const QString &message, PortOption option);
    // The line moved to another device. Whatever waited for an answer from the old one will
    // get none: no request went to the new one.
    void portSwitched();
};
