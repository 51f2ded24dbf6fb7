#include "ser2netserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QStandardPaths>
#include <QTcpServer>

#include <csignal>

#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr int kAttempts = 5;
constexpr int kStartMs = 10000;
constexpr int kStopMs = 5000;

// The sockets listening on 127.0.0.1:port, by inode, as the kernel lists them.
QSet<QByteArray> listeningInodes(quint16 port)
{
    QFile table(QStringLiteral("/proc/net/tcp"));
    QSet<QByteArray> inodes;
    if (!table.open(QIODevice::ReadOnly))
        return inodes;
    const QByteArray local = "0100007F:" + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    table.readLine();
    while (!table.atEnd()) {
        const QList<QByteArray> fields = table.readLine().simplified().split(' ');
        // sl, local address, remote address, state (0A: listening), queues, timer, retransmits,
        // uid, timeout, inode.
        if (fields.size() > 9 && fields.at(1) == local && fields.at(3) == "0A")
            inodes.insert(fields.at(9));
    }
    return inodes;
}

// Two ports that nobody listens on just now, different from each other.
std::pair<quint16, quint16> freePorts()
{
    QTcpServer first;
    QTcpServer second;
    if (!first.listen(QHostAddress::LocalHost, 0) || !second.listen(QHostAddress::LocalHost, 0))
        return {0, 0};
    return {first.serverPort(), second.serverPort()};
}

} // namespace

Ser2netServer::Ser2netServer()
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // A test ended by its watchdog or a crash runs no destructor: the server then goes with it.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

Ser2netServer::~Ser2netServer()
{
    stop();
}

QString Ser2netServer::program()
{
    return QStandardPaths::findExecutable(QStringLiteral("ser2net"),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")});
}

qint64 Ser2netServer::pid() const
{
    return m_process.processId();
}

bool Ser2netServer::start(const QString &device, const QStringList &options)
{
    if (program().isEmpty()) {
        m_error = QStringLiteral("ser2net is not installed (scripts/install-deps.sh installs it)");
        return false;
    }
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no folder for the configuration: ") + m_dir.errorString();
        return false;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        switch (startOnce(device, options)) {
        case Outcome::Listening:
            return true;
        case Outcome::PortTaken:
            continue;
        case Outcome::Failed:
            return false;
        }
    }
    m_error = QStringLiteral("another program took one of the ports, %1 times").arg(kAttempts);
    return false;
}

Ser2netServer::Outcome Ser2netServer::startOnce(const QString &device, const QStringList &options)
{
    std::tie(m_telnetPort, m_rawPort) = freePorts();
    if (m_telnetPort == 0) {
        m_error = QStringLiteral("the system gave no free port on 127.0.0.1");
        return Outcome::Failed;
    }
    const QString file = m_dir.filePath(QStringLiteral("ser2net.yaml"));
    QFile yaml(file);
    if (!yaml.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || yaml.write(config(device, options).toUtf8()) < 0 || !yaml.flush()) {
        m_error = QStringLiteral("could not write %1: %2").arg(file, yaml.errorString());
        return Outcome::Failed;
    }
    yaml.close();
    // -n: in the foreground, as this process's child; -u: no UUCP lock, which would be written
    // in the machine's lock folder; -d: its complaints (a port it could not bind) come on its
    // output rather than to a syslog that is not there; -P: a PID file of its own, not the
    // machine's.
    m_process.start(program(), {QStringLiteral("-n"), QStringLiteral("-u"), QStringLiteral("-d"),
                                QStringLiteral("-c"), file, QStringLiteral("-P"),
                                m_dir.filePath(QStringLiteral("ser2net.pid"))});
    if (!m_process.waitForStarted(kStartMs)) {
        m_error = QStringLiteral("ser2net did not start: ") + m_process.errorString();
        return Outcome::Failed;
    }
    // It binds its ports after reading the configuration; a port that another program took is
    // said on its output, and the server goes on without it.
    QDeadlineTimer deadline(kStartMs);
    QByteArray output;
    while (!deadline.hasExpired()) {
        output += m_process.readAll();
        if (output.contains("Unable to startup network port")) {
            end(SIGKILL);
            return Outcome::PortTaken;
        }
        if (m_process.state() != QProcess::Running) {
            m_error = QStringLiteral("ser2net ended at its start: ") + QString::fromLocal8Bit(output);
            return Outcome::Failed;
        }
        if (listensOn(m_telnetPort) && listensOn(m_rawPort))
            return Outcome::Listening;
        m_process.waitForReadyRead(10);
    }
    const bool taken = !listeningInodes(m_telnetPort).isEmpty() || !listeningInodes(m_rawPort).isEmpty();
    end(SIGKILL);
    if (taken)
        return Outcome::PortTaken;
    m_error = QStringLiteral("ser2net did not listen on ports %1 and %2 within %3 s: %4")
                  .arg(m_telnetPort).arg(m_rawPort).arg(kStartMs / 1000)
                  .arg(QString::fromLocal8Bit(output));
    return Outcome::Failed;
}

QString Ser2netServer::config(const QString &device, const QStringList &options) const
{
    const auto connection = [&](const QString &alias, const QString &accepter) {
        QString text = QStringLiteral("connection: &%1\n  accepter: %2\n  connector: serialdev,%3,9600n81,local\n")
                           .arg(alias, accepter, device);
        if (!options.isEmpty()) {
            text += QStringLiteral("  options:\n");
            for (const QString &option : options)
                text += QStringLiteral("    %1\n").arg(option);
        }
        return text;
    };
    return connection(QStringLiteral("telnet"),
                      QStringLiteral("telnet(rfc2217),tcp,127.0.0.1,%1").arg(m_telnetPort))
        + connection(QStringLiteral("raw"), QStringLiteral("tcp,127.0.0.1,%1").arg(m_rawPort));
}

// The port listens, and the socket is this server's: a port of another program's would accept
// as well, and the test would talk with the wrong server.
bool Ser2netServer::listensOn(quint16 port) const
{
    const QSet<QByteArray> inodes = listeningInodes(port);
    if (inodes.isEmpty())
        return false;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(m_process.processId());
    for (const QString &fd : QDir(fds).entryList(QDir::Files | QDir::System)) {
        char link[64] = {};
        const QByteArray path = QFile::encodeName(fds + u'/' + fd);
        const ssize_t size = ::readlink(path.constData(), link, sizeof link - 1);
        const QByteArray target(link, size > 0 ? size : 0);
        if (target.startsWith("socket:[") && inodes.contains(target.mid(8).chopped(1)))
            return true;
    }
    return false;
}

void Ser2netServer::stop()
{
    end(SIGTERM);
}

void Ser2netServer::end(int signal)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // ser2net ends at SIGTERM, except when one of its ports could not be bound: then it ignores
    // it, and only SIGKILL ends it.
    const auto pid = pid_t(m_process.processId());
    ::kill(pid, signal);
    if (!m_process.waitForFinished(kStopMs)) {
        ::kill(pid, SIGKILL);
        m_process.waitForFinished(kStopMs);
    }
}
