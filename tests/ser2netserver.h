#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Debian's ser2net, started for one test: it serves one device (the slave of a pseudo-terminal
// that the test or the simulator holds) on two ports of 127.0.0.1, a Telnet port that speaks
// RFC 2217 and a raw TCP port, and it ends with the fixture, however the test ends.
//
// Each port is one that the system gave as free a moment before, so that tests side by side do
// not clash; when another program took one first (ser2net then serves the other port alone and
// says so only on its output), the server is ended and started again on new ports.
class Ser2netServer
{
public:
    Ser2netServer();
    ~Ser2netServer();
    Ser2netServer(const Ser2netServer &) = delete;
    Ser2netServer &operator=(const Ser2netServer &) = delete;

    // Where ser2net is, or empty when it is not installed.
    static QString program();

    // Serves `device` at 9600 8N1 and returns once both ports are listening, or false with
    // errorString(). `options` are lines added to each connection's YAML (`chardelay: false`).
    bool start(const QString &device, const QStringList &options = {});
    void stop();

    quint16 telnetPort() const { return m_telnetPort; }
    quint16 rawPort() const { return m_rawPort; }
    qint64 pid() const;
    QString errorString() const { return m_error; }

private:
    enum class Outcome { Listening, PortTaken, Failed };

    Outcome startOnce(const QString &device, const QStringList &options);
    QString config(const QString &device, const QStringList &options) const;
    bool listensOn(quint16 port) const;
    void end(int signal);

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_telnetPort = 0;
    quint16 m_rawPort = 0;
    QString m_error;
};
