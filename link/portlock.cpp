#include "link/portlock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#ifdef Q_OS_UNIX
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

#ifdef Q_OS_UNIX

// The folders Qt SerialPort tries, in its order: the first that can be read, and that holds the
// lock already or can be written, gets it.
const QStringList &qtLockFolders()
{
    static const QStringList folders{
        QStringLiteral("/var/lock"),      QStringLiteral("/etc/locks"),
        QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"),
        QStringLiteral("/tmp"),           QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),
        QStandardPaths::writableLocation(QStandardPaths::TempLocation),
    };
    return folders;
}

// The lock's name, as Qt and the other serial programs make it: the device's path without
// /dev/, its slashes turned into underscores.
QString lockName(const QString &device)
{
    QString name = device.startsWith(QLatin1String("/dev/")) ? device.mid(5) : device;
    name.replace(QLatin1Char('/'), QLatin1Char('_'));
    return QStringLiteral("LCK..") + name;
}

bool alive(qint64 pid)
{
    if (pid <= 0 || pid > qint64(INT_MAX))
        return false;
    // EPERM: the process is there, only not ours to signal.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

QString programOf(qint64 pid)
{
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(comm.readAll().trimmed());
}

// The PID that a lock file names, 0 when it is in no form known here. The text form (HDB, as
// minicom, picocom and the lockdev library write it) and Qt's form both begin with the PID in
// decimal, maybe after blanks; the old binary form is the PID as four bytes and nothing else.
qint64 pidIn(const QByteArray &content)
{
    if (content.size() == 4) {
        bool text = true;
        for (const char c : content)
            text = text && (std::isdigit(static_cast<unsigned char>(c)) || c == ' ' || c == '\n');
        if (!text) {
            qint32 pid = 0;
            std::memcpy(&pid, content.constData(), sizeof pid);
            return pid;
        }
    }
    const qsizetype end = content.indexOf('\n');
    const QByteArray first = content.left(end < 0 ? content.size() : end).trimmed();
    if (first.isEmpty() || first.size() > 10)
        return 0;
    for (const char c : first) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return 0;
    }
    return first.toLongLong();
}

// Each place to look once: /var/lock is a link to /run/lock on most systems.
QStringList foldersToRead(const QString &device)
{
    QStringList folders;
    QStringList seen;
    for (const QString &folder : {PortLock::sharedFolder(), QStringLiteral("/var/lock"),
                                  QFileInfo(PortLock::lockFilePath(device)).path()}) {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        if (canonical.isEmpty() || seen.contains(canonical))
            continue;
        seen.append(canonical);
        folders.append(folder);
    }
    return folders;
}

// An flock() on the device, from /proc/locks, which names the holder's PID and the file by its
// file system's device numbers (in hexadecimal) and its inode.
qint64 flockHolderOf(const QString &device)
{
    struct stat file{};
    if (::stat(QFile::encodeName(device).constData(), &file) != 0)
        return 0;
    const QByteArray where = QByteArray::number(major(file.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(file.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(quint64(file.st_ino));
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = locks.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // "1: FLOCK  ADVISORY  WRITE 1234 00:19:4 0 EOF"; waiters are marked "->".
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() < 6 || words.at(1) != "FLOCK" || words.at(5) != where)
            continue;
        bool ok = false;
        const qint64 pid = words.at(4).toLongLong(&ok);
        if (ok && pid != ::getpid())
            return pid;
    }
    return 0;
}

#endif

} // namespace

namespace PortLock {

QString sharedFolder()
{
    return QStringLiteral("/run/lock");
}

bool inSharedFolder(const QString &path)
{
    const QString folder = QFileInfo(QFileInfo(path).path()).canonicalFilePath();
    for (const QString &shared : {sharedFolder(), QStringLiteral("/var/lock")}) {
        if (!folder.isEmpty() && folder == QFileInfo(shared).canonicalFilePath())
            return true;
    }
    return false;
}

QString lockFilePath(const QString &device)
{
#ifdef Q_OS_UNIX
    const QString name = lockName(device);
    for (const QString &folder : qtLockFolders()) {
        const QFileInfo info(folder);
        if (info.isReadable()
            && (QFileInfo::exists(folder + QLatin1Char('/') + name) || info.isWritable())) {
            return folder + QLatin1Char('/') + name;
        }
    }
    return {};
#else
    Q_UNUSED(device);
    return {};
#endif
}

std::optional<Holder> lockHolder(const QString &device)
{
#ifdef Q_OS_UNIX
    const QString name = lockName(device);
    for (const QString &folder : foldersToRead(device)) {
        QFile lock(folder + QLatin1Char('/') + name);
        if (!lock.exists())
            continue;
        Holder holder;
        holder.lockFile = lock.fileName();
        // One that cannot be read, or says nothing that is known here, is left alone.
        if (!lock.open(QIODevice::ReadOnly))
            return holder;
        // No lock form is longer than Qt's few lines.
        holder.pid = pidIn(lock.read(4096));
        if (holder.pid == 0)
            return holder;
        if (!alive(holder.pid))
            continue;
        holder.program = programOf(holder.pid);
        return holder;
    }
    return std::nullopt;
#else
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

std::optional<Holder> flockDevice(int fd, const QString &device)
{
#ifdef Q_OS_UNIX
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return std::nullopt;
    Holder holder;
    holder.pid = flockHolderOf(device);
    if (holder.pid > 0)
        holder.program = programOf(holder.pid);
    return holder;
#else
    Q_UNUSED(fd);
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

std::optional<LockProblem> lockProblem(const QString &device)
{
#ifdef Q_OS_UNIX
    QString path = lockFilePath(device);
    if (path.isEmpty())
        path = sharedFolder() + QLatin1Char('/') + lockName(device);
    if (QFile::encodeName(lockName(device)).size() > NAME_MAX)
        return LockProblem{LockProblem::Kind::NameTooLong, path, qt_error_string(ENAMETOOLONG)};
    // A file of the size Qt writes, made and removed again where Qt would make the lock: what
    // the system says to it is what it said to Qt, which reports every refusal alike.
    const QString folder = QFileInfo(path).path();
    const QString shown = QFileInfo(folder).canonicalFilePath().isEmpty()
        ? folder
        : QFileInfo(folder).canonicalFilePath();
    const auto refused = [&shown](int error) {
        LockProblem::Kind kind = LockProblem::Kind::FolderRefused;
        if (error == ENOSPC || error == EDQUOT)
            kind = LockProblem::Kind::FolderFull;
        else if (error == EMFILE || error == ENFILE)
            kind = LockProblem::Kind::TooManyFiles;
        return LockProblem{kind, shown, qt_error_string(error)};
    };
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.recepcion-serial-XXXXXX"));
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return refused(errno);
    const QByteArray content(256, '\n');
    const bool written = ::write(fd, content.constData(), size_t(content.size()))
        == ssize_t(content.size());
    const int writeError = errno;
    ::close(fd);
    ::unlink(pattern.constData());
    if (!written)
        return refused(writeError);
    return std::nullopt;
#else
    Q_UNUSED(device);
    return std::nullopt;
#endif
}

} // namespace PortLock
