#include "link/portlock.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <chrono>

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

namespace {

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

using namespace std::chrono_literals;

// A lock file that another process has just made may not hold its text yet: Qt and the other
// serial programs write it right after they create the file. Within this time of its making an
// empty lock is read again.
constexpr std::chrono::milliseconds kJustMade = 2s;
constexpr std::chrono::milliseconds kReadAgain = 10ms;

// A process that is there and not a zombie: a zombie's port and locks are gone with its files.
bool running(qint64 pid)
{
    if (pid <= 0 || pid > qint64(INT_MAX))
        return false;
    // EPERM: the process is there, only not ours to signal.
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    // "1234 (name) S ...": the name may hold any byte, a ')' too, so the state follows the last.
    const QByteArray line = stat.read(4096);
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0 || close + 2 >= line.size())
        return true;
    const char state = line.at(close + 2);
    return state != 'Z' && state != 'X';
}

QString baseNameOf(QByteArray path)
{
    path = path.mid(path.lastIndexOf('/') + 1);
    return QFile::decodeName(path);
}

// The program's file name: the system keeps it whole, where its name in /proc/PID/comm is cut
// to 15 bytes. Another user's program is not ours to follow there; its first argument tells.
QString programOf(qint64 pid)
{
    char target[PATH_MAX];
    const QByteArray exe = QFile::encodeName(QStringLiteral("/proc/%1/exe").arg(pid));
    const ssize_t n = ::readlink(exe.constData(), target, sizeof target);
    if (n > 0) {
        QByteArray path(target, n);
        if (path.endsWith(" (deleted)"))
            path.chop(int(qstrlen(" (deleted)")));
        return baseNameOf(path);
    }
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (cmdline.open(QIODevice::ReadOnly)) {
        const QByteArray arguments = cmdline.read(PATH_MAX);
        const QByteArray first = arguments.left(arguments.indexOf('\0'));
        if (!first.isEmpty())
            return baseNameOf(first);
    }
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly))
        return {};
    QByteArray name = comm.readAll();
    if (name.endsWith('\n'))
        name.chop(1);
    return QFile::decodeName(name);
}

// The PID that a lock file names, 0 when it is in no form known here. Every text form begins
// with the PID in decimal, maybe after blanks, and ends it with a blank or a newline: Qt's (the
// program's name on the next line), HDB's (ten characters and a newline, as picocom and the
// lockdev library write it) and minicom's ("%10d minicom root"). The old binary form is the PID
// as four bytes and nothing else.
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
    qsizetype at = 0;
    while (at < content.size() && (content.at(at) == ' ' || content.at(at) == '\t'))
        ++at;
    const qsizetype digits = at;
    while (at < content.size() && std::isdigit(static_cast<unsigned char>(content.at(at))))
        ++at;
    if (at == digits || at - digits > 10)
        return 0;
    if (at < content.size() && !std::isspace(static_cast<unsigned char>(content.at(at))))
        return 0;
    return content.mid(digits, at - digits).toLongLong();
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

// The device a lock is for, by every name that may lead to it.
struct Target {
    QString name;
    bool character = false;
    dev_t number = 0;
    QByteArray folder;
};

Target targetOf(const QString &device)
{
    Target target;
    target.name = lockName(device);
    const QByteArray path = QFile::encodeName(device);
    target.folder = path.left(path.lastIndexOf('/'));
    struct stat file{};
    if (::stat(path.constData(), &file) == 0 && S_ISCHR(file.st_mode)) {
        target.character = true;
        target.number = file.st_rdev;
    }
    return target;
}

bool isDevice(const QByteArray &path, const Target &target)
{
    struct stat file{};
    return ::stat(path.constData(), &file) == 0 && S_ISCHR(file.st_mode)
        && file.st_rdev == target.number;
}

bool isFolder(const QByteArray &path)
{
    struct stat file{};
    return ::stat(path.constData(), &file) == 0 && S_ISDIR(file.st_mode);
}

// A lock's name is a path with its slashes turned into underscores, so each underscore in it
// may stand for either; one that follows a folder that exists is tried as a slash too.
bool leadsTo(const QByteArray &prefix, const QByteArray &rest, const Target &target)
{
    for (qsizetype at = rest.indexOf('_'); at >= 0; at = rest.indexOf('_', at + 1)) {
        const QByteArray folder = prefix + rest.left(at);
        if (at > 0 && isFolder(folder) && leadsTo(folder + '/', rest.mid(at + 1), target))
            return true;
    }
    return isDevice(prefix + rest, target);
}

// Whether the lock file of this name is one on the device: its own name, or a name that leads
// to the same device: a path under /dev (or, after a leading underscore, anywhere), or a base
// name, as cu writes it, in the device's folder or among the system's links to serial devices.
bool locksDevice(const QString &entry, const Target &target)
{
    if (entry == target.name)
        return true;
    if (!target.character || !entry.startsWith(QLatin1String("LCK..")))
        return false;
    const QByteArray rest = QFile::encodeName(entry.mid(5));
    if (rest.isEmpty())
        return false;
    if (rest.startsWith('_') ? leadsTo("/", rest.mid(1), target) : leadsTo("/dev/", rest, target))
        return true;
    for (const QByteArray &folder :
         {target.folder, QByteArray("/dev/serial/by-id"), QByteArray("/dev/serial/by-path")}) {
        if (!rest.contains('/') && isDevice(folder + '/' + rest, target))
            return true;
    }
    return false;
}

// The lock files in a folder that are locks on the device.
QStringList locksIn(const QString &folder, const Target &target)
{
    QStringList found;
    // FIFOs, links and other files that are no regular file are listed too: each is a lock.
    const QStringList entries =
        QDir(folder).entryList({QStringLiteral("LCK..*")}, QDir::AllEntries | QDir::System
                                   | QDir::Hidden | QDir::NoDotAndDotDot | QDir::CaseSensitive,
                               QDir::Name);
    for (const QString &entry : entries) {
        if (locksDevice(entry, target))
            found.append(folder + QLatin1Char('/') + entry);
    }
    // Qt's own name first, so that the lock Qt would meet is the one named.
    std::stable_partition(found.begin(), found.end(), [&target](const QString &path) {
        return QFileInfo(path).fileName() == target.name;
    });
    return found;
}

// What one lock file says. fd stays open for the caller when the file was read, so that a
// stale lock is removed only while it is still the same file.
struct Examined {
    enum class Kind { Gone, Unknown, Pid } kind = Kind::Gone;
    qint64 pid = 0;
    int fd = -1;
};

QByteArray readWhole(int fd)
{
    QByteArray content(4096, Qt::Uninitialized);
    // No lock form is longer than Qt's few lines.
    const ssize_t n = ::pread(fd, content.data(), size_t(content.size()), 0);
    content.resize(n > 0 ? qsizetype(n) : 0);
    return content;
}

Examined examine(const QString &path)
{
    // The folder is writable by everyone: a FIFO planted there would hold a plain open for ever,
    // and a link would lead it to any file (a terminal, as root). Neither is followed or waited
    // for; only a regular file is opened and read.
    const QByteArray name = QFile::encodeName(path);
    struct stat entry{};
    if (::lstat(name.constData(), &entry) != 0)
        return Examined{errno == ENOENT ? Examined::Kind::Gone : Examined::Kind::Unknown, 0, -1};
    if (!S_ISREG(entry.st_mode))
        return Examined{Examined::Kind::Unknown, 0, -1};
    const int fd =
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return Examined{errno == ENOENT ? Examined::Kind::Gone : Examined::Kind::Unknown, 0, -1};
    struct stat file{};
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)) {
        ::close(fd);
        return Examined{Examined::Kind::Unknown, 0, -1};
    }
    QByteArray content = readWhole(fd);
    if (content.isEmpty()) {
        // Made a moment ago by a program that has not written its text yet, as when several
        // start at once: read again until the text is there or the moment is past.
        const qint64 made = qint64(file.st_mtim.tv_sec) * 1000 + file.st_mtim.tv_nsec / 1000000;
        const qint64 age = QDateTime::currentMSecsSinceEpoch() - made;
        const std::chrono::milliseconds left =
            kJustMade - std::chrono::milliseconds(std::clamp<qint64>(age, 0, kJustMade.count()));
        const QDeadlineTimer deadline(left);
        while (content.isEmpty() && !deadline.hasExpired()) {
            QThread::msleep(kReadAgain.count());
            content = readWhole(fd);
        }
    }
    const qint64 pid = pidIn(content);
    if (pid == 0) {
        ::close(fd);
        return Examined{Examined::Kind::Unknown, 0, -1};
    }
    return Examined{Examined::Kind::Pid, pid, fd};
}

// Removes a stale lock, when the path still names the file that was read. Another copy of this
// program taking over the same lock holds flock() on it while it looks and removes, so that
// neither removes the lock that the other's Qt has made meanwhile; a lock so taken over, or
// changed, is left to Qt's judgement. Refused gives the system's words.
struct Removal {
    enum class Kind { Removed, LeftAlone, Refused } kind;
    QString cause;
};

Removal removeStale(const QString &path, int fd)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return {Removal::Kind::LeftAlone, {}};
    struct stat read{};
    struct stat now{};
    const QByteArray name = QFile::encodeName(path);
    if (::fstat(fd, &read) != 0 || ::lstat(name.constData(), &now) != 0
        || read.st_dev != now.st_dev || read.st_ino != now.st_ino) {
        return {Removal::Kind::LeftAlone, {}};
    }
    if (::unlink(name.constData()) != 0)
        return {Removal::Kind::Refused, qt_error_string(errno)};
    return {Removal::Kind::Removed, {}};
}

enum class Stale { Remove, PassOver };

PortLock::Reading readLocks(const QString &device, Stale stale)
{
    PortLock::Reading reading;
    const Target target = targetOf(device);
    for (const QString &folder : foldersToRead(device)) {
        for (const QString &path : locksIn(folder, target)) {
            const Examined examined = examine(path);
            if (examined.kind == Examined::Kind::Gone)
                continue;
            PortLock::Holder holder;
            holder.lockFile = path;
            if (examined.kind == Examined::Kind::Unknown) {
                reading.holder = holder;
                return reading;
            }
            const auto closeFile = qScopeGuard([&examined] { ::close(examined.fd); });
            if (running(examined.pid)) {
                holder.pid = examined.pid;
                holder.program = programOf(examined.pid);
                reading.holder = holder;
                return reading;
            }
            if (stale == Stale::PassOver)
                continue;
            PortLock::StaleLock lock{path, examined.pid, QFileInfo(path).owner(), {}};
            const Removal removal = removeStale(path, examined.fd);
            if (removal.kind == Removal::Kind::Refused) {
                lock.cause = removal.cause;
                reading.stuck = lock;
                return reading;
            }
            if (removal.kind == Removal::Kind::Removed)
                reading.removed.append(lock);
        }
    }
    return reading;
}

} // namespace

namespace PortLock {

QString lockFilePath(const QString &device)
{
    const QString name = lockName(device);
    for (const QString &folder : qtLockFolders()) {
        const QFileInfo info(folder);
        if (info.isReadable()
            && (QFileInfo::exists(folder + QLatin1Char('/') + name) || info.isWritable())) {
            return folder + QLatin1Char('/') + name;
        }
    }
    return {};
}

Reading takeOverLocks(const QString &device)
{
    return readLocks(device, Stale::Remove);
}

std::optional<Holder> lockHolder(const QString &device)
{
    return readLocks(device, Stale::PassOver).holder;
}

std::optional<Holder> flockDevice(int fd, const QString &device)
{
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK)
        return std::nullopt;
    Holder holder;
    holder.pid = flockHolderOf(device);
    if (holder.pid > 0)
        holder.program = programOf(holder.pid);
    return holder;
}

std::optional<LockProblem> lockProblem(const QString &device)
{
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
}

} // namespace PortLock
