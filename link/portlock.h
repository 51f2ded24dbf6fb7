#pragma once

#include <QList>
#include <QString>

#include <optional>

// The marks by which serial programs on one machine keep off a port that another one uses: a
// lock file LCK..NAME in the lock folder, and an flock() on the device itself. Qt SerialPort
// makes a lock file of its own form, but takes any lock file it cannot read as its own, or whose
// process runs a program of another name, for a stale one: it overwrites the lock of a live
// minicom. These are read here before Qt is let near the port; only a lock made in the moment
// between this reading and Qt's own can still be met by Qt's judgement. Windows has neither
// mark.
namespace PortLock {

// Who holds a port. pid is 0 when the lock file does not say (a file in no known form).
struct Holder {
    qint64 pid = 0;
    // The program's file name, when the system tells it: another user's bytes, to be shown
    // escaped.
    QString program;
    // The lock file, or empty when the device itself is held with flock() or exclusive mode.
    QString lockFile;
    // Held in exclusive mode only (TIOCEXCL, as screen holds it), which names no process.
    bool exclusive = false;
};

// A lock file whose process is gone, or is a zombie: it holds nothing.
struct StaleLock {
    QString lockFile;
    qint64 pid = 0;
    // The file's owner, who may remove it when we may not (root's lock in the sticky /run/lock).
    QString owner;
    // The system's words, when it could not be removed.
    QString cause;
};

// What the lock files for the device say, read before Qt is let near the port. A lock counts
// for the device under any name that leads to it: the device's path, its base name (as cu
// writes it) and a link's path (minicom or cu started through /dev/serial/by-id/...).
struct Reading {
    // Held by a live process, or by a file in no known form.
    std::optional<Holder> holder;
    // A stale lock that could not be removed: Qt could not make the port's lock beside it.
    std::optional<StaleLock> stuck;
    // Stale locks removed here, so that Qt makes its own at once; the user is told.
    QList<StaleLock> removed;
};

// A lock file of a live process (another one, or this one through another port) for the
// device, in any folder where serial programs look: Qt's form (the PID and the program's name on
// lines), the text forms (the PID in ten characters, alone or followed by the program and the
// user) and the old binary form (the PID in four bytes). A file in none of these, or that is no
// regular file (a FIFO, a link planted in the folder that everyone may write), is held too: it
// is not ours to judge, nor to open further. A lock of a process that is gone or a zombie is
// removed; Qt would wait 30 s for the forms it cannot read.
Reading takeOverLocks(const QString &device);
// The same reading, removing nothing: a stale lock is passed over.
std::optional<Holder> lockHolder(const QString &device);

// Takes flock(LOCK_EX | LOCK_NB) on the open device; it lasts until the device is closed.
// Gives the holder when another process holds it.
std::optional<Holder> flockDevice(int fd, const QString &device);

// Where Qt makes the lock file for the device, as it chooses the folder.
QString lockFilePath(const QString &device);

// The folder where every serial program looks for lock files.
QString sharedFolder();
// Whether the lock file at path is where the other serial programs look for it.
bool inSharedFolder(const QString &path);

// Why the lock file for the device cannot be made, when it cannot: a name too long for the
// system, or the folder refusing a new file (full, out of inodes, read-only, out of file
// descriptors). path is the lock file, or the folder that refused; cause the system's words.
struct LockProblem {
    enum class Kind { NameTooLong, FolderFull, TooManyFiles, FolderRefused };
    Kind kind;
    QString path;
    QString cause;
};
std::optional<LockProblem> lockProblem(const QString &device);

} // namespace PortLock
