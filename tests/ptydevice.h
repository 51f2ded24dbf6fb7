#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>

#include <termios.h>

class QSocketNotifier;

// A device on the far side of a real pseudo-terminal. The program under test opens the slave
// path; the test plays the device through the master, inside the same event loop, so it answers
// while the program waits.
class PtyDevice : public QObject
{
    Q_OBJECT

public:
    explicit PtyDevice(QObject *parent = nullptr);
    ~PtyDevice() override;

    bool isValid() const { return m_master >= 0; }
    QString errorString() const { return m_error; }
    QString path() const { return m_path; }

    // Everything the program has sent so far, and how many requests 0xFE 0x18 were among it.
    QByteArray received() const { return m_received; }
    int requests() const { return m_requests; }

    // The answer to each request; empty means the device stays silent.
    void setReply(const QByteArray &reply) { m_reply = reply; }
    // Called for each request after the reply (if any) went out; gets the request's number from 1.
    void setOnRequest(std::function<void(int)> hook) { m_onRequest = std::move(hook); }

    // Queues the bytes and sends them as fast as the line takes them; the pseudo-terminal holds
    // only a few kilobytes, and the reader drains it in this same thread.
    void write(const QByteArray &bytes);
    qsizetype pendingWrites() const { return m_pending.size(); }

    // The line as the program set it, read back from the device side.
    termios lineSettings() const;

    // Stops the flow of what the program writes, as a device whose input is full does, or lets
    // it go again.
    void holdOutput(bool held);
    // The terminal's own side, as another program that opened the port would have it.
    int terminal() const { return m_slave; }

    // Closes the device side, as an unplugged adapter does.
    void hangUp();

signals:
    void bytesReceived();

private:
    void readAvailable();
    void writePending();

    int m_master = -1;
    // The device keeps the slave open itself, so that the master never sees a hang-up while the
    // program has not opened the port yet or has closed it.
    int m_slave = -1;
    QString m_path;
    QString m_error;
    QSocketNotifier *m_notifier = nullptr;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_pending;
    QByteArray m_received;
    QByteArray m_reply;
    std::function<void(int)> m_onRequest;
    int m_requests = 0;
    bool m_afterFirst = false;
};
