#pragma once

#include "toolkit/endsignals.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#ifdef Q_OS_UNIX
#include <climits>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#endif

#ifdef Q_OS_WIN
#include <windows.h>
#endif

// Standard output and standard error as a script relies on them: every write is checked and
// flushed, a write to standard output that fails is said on standard error, and a failure makes
// the end status say so. On Unix the failure is read from the C library's own stream state
// (ferror), which the program and its window module share although each links its own copy of
// this code; the Windows writers, which write to handles and consoles, note theirs here.
namespace StandardStreams {

// The exit status of a program whose output could not all be written, in both modes.
inline constexpr int kWriteFailedStatus = 5;

namespace detail {
inline bool failed = false;
inline bool broken = false;
inline bool said = false;

#ifdef Q_OS_UNIX
// Whether descriptor fd takes no writes at all: it was closed when the program started, or is
// open for reading only.
inline bool takesNoWrites(int fd)
{
    const int flags = ::fcntl(fd, F_GETFL);
    return flags == -1 || (flags & O_ACCMODE) == O_RDONLY;
}

// Whether descriptor fd takes bytes now, without waiting.
inline bool takesNow(int fd)
{
    pollfd ready = {fd, POLLOUT, 0};
    int count;
    while ((count = ::poll(&ready, 1, 0)) == -1 && errno == EINTR) {
    }
    return count == 1 && (ready.revents & POLLOUT) != 0;
}

// Writes size bytes to fd and gives how many went; errno says why the rest did not. The C
// library's own loop would go on waiting after a signal that interrupted a write part way, so
// the loop is ours: once an end signal has come, the program only ends, and a stream that does
// not take bytes at once (a reader that stopped reading) gets no more of them. A piece of at
// most PIPE_BUF bytes then goes into a pipe whole or not at all, so it never waits either.
inline qsizetype writeAll(int fd, const char *data, qsizetype size)
{
    qsizetype done = 0;
    while (done < size) {
        qsizetype piece = size - done;
        if (EndSignals::caught() != 0) {
            if (!takesNow(fd)) {
                errno = EINTR;
                break;
            }
            piece = std::min<qsizetype>(piece, PIPE_BUF);
        }
        const ssize_t written = ::write(fd, data + done, size_t(piece));
        if (written > 0)
            done += written;
        else if (written == 0 || errno != EINTR)
            break;
    }
    return done;
}
#endif
} // namespace detail

// Puts /dev/null on each of the descriptors 0-2 that is closed. Called first thing, before any file
// is opened: otherwise the first files the program opens take those numbers, and its output goes
// into them (into its own signal pipe, say). Standard output gets it for reading only, so that a
// write to it still fails as a write to a closed stream does. Where /dev/null cannot be opened
// (a sandbox's minimal /dev), the number is held by the reading end of a pipe that nobody writes
// to: it reads as empty and takes no writes, so standard error then loses what is written to it,
// as whoever closed it asked.
inline void guardClosed()
{
#ifdef Q_OS_UNIX
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF)
            continue;
        // The lower numbers are open by now, so the lowest free number is this one.
        int opened = ::open("/dev/null", fd == STDERR_FILENO ? O_WRONLY : O_RDONLY);
        if (int ends[2]; opened == -1 && ::pipe(ends) == 0) {
            // The writing end may have taken the next closed number: it is free again here.
            ::close(ends[1]);
            opened = ends[0];
        }
        if (opened != -1 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
#endif
}

// Whether standard output takes no writes at all: it was closed when the program started, or is
// open for reading only. Nothing written there gets through, from the first line on.
inline bool outputClosed()
{
#ifdef Q_OS_UNIX
    return detail::takesNoWrites(STDOUT_FILENO);
#else
    return false;
#endif
}

// The sentence for standard error when a write to standard output failed for this reason.
inline QString failureText(const QString &why)
{
    return QCoreApplication::translate("StandardStreams",
                                       "Error: no se pudo escribir en la salida estándar (%1); lo "
                                       "que haya llegado a ella está incompleto.")
               .arg(why)
        + QLatin1Char('\n');
}

// The reason given when standard output was closed at start.
inline QString closedText()
{
    return QCoreApplication::translate("StandardStreams", "está cerrada");
}

// Notes a failed write to stream made other than through the C library (a Windows handle or
// console); closed when the stream was never there to write to. Gives the sentence to say on
// standard error, once, for standard output; nothing for standard error, which cannot take it.
inline QString noteFailed(std::FILE *stream, bool closed, const QString &why)
{
    detail::failed = true;
    detail::broken = detail::broken || !closed;
    if (stream != stdout || detail::said)
        return QString();
    detail::said = true;
    return failureText(closed ? closedText() : why);
}

// Writes bytes to stream and flushes them: false when they did not all get through. The first
// failure on standard output is said on standard error.
inline bool write(std::FILE *stream, const QByteArray &bytes)
{
    errno = 0;
#ifdef Q_OS_UNIX
    std::fflush(stream);
    const qsizetype done = detail::writeAll(::fileno(stream), bytes.constData(), bytes.size());
    if (done == bytes.size())
        return true;
    // Given up because the program is ending on a signal, whose status says that the run was cut
    // short: the stream itself did not fail.
    if (errno == EINTR && EndSignals::caught() != 0)
        return false;
    // The rest goes again through the C library, which keeps a failure in the stream's state,
    // where the program and its window module both read it.
    const QByteArrayView rest = QByteArrayView(bytes).sliced(done);
    const bool written =
        std::fwrite(rest.data(), 1, size_t(rest.size()), stream) == size_t(rest.size());
#else
    const bool written = std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream)
        == size_t(bytes.size());
#endif
    const bool flushed = std::fflush(stream) == 0;
    if (written && flushed)
        return true;
    const int error = errno;
    if (stream == stdout && !detail::said) {
        detail::said = true;
        const QByteArray text =
            failureText(outputClosed() ? closedText() : qt_error_string(error)).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        std::fflush(stderr);
    }
    return false;
}

// Whether a write to standard output or standard error has failed, standard output closed at
// start included.
inline bool failed()
{
#ifdef Q_OS_UNIX
    // A standard error closed at start was asked to lose what is written to it.
    return std::ferror(stdout) || (std::ferror(stderr) && !detail::takesNoWrites(STDERR_FILENO));
#else
    return detail::failed;
#endif
}

// Whether a write failed on a stream that was there to take it: the reader went away, the disk is
// full. What is written after such a failure cannot reach the reader whole either.
inline bool broken()
{
#ifdef Q_OS_UNIX
    return (std::ferror(stderr) && !detail::takesNoWrites(STDERR_FILENO))
        || (std::ferror(stdout) && !outputClosed());
#else
    return detail::broken;
#endif
}

// The status to end the program with, once everything is written: status, or kWriteFailedStatus
// where status would say that all went well although some output was lost.
inline int endStatus(int status)
{
    std::fflush(stdout);
    std::fflush(stderr);
    return status == 0 && failed() ? kWriteFailedStatus : status;
}

#ifdef Q_OS_WIN
// The system's own text for a Windows error code, for failureText().
inline QString systemText(DWORD code)
{
    wchar_t *buffer = nullptr;
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM
                                            | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, code, 0, reinterpret_cast<wchar_t *>(&buffer), 0,
                                        nullptr);
    const QString text = QString::fromWCharArray(buffer, int(size)).trimmed();
    ::LocalFree(buffer);
    return text.isEmpty() ? QString::number(code) : text;
}
#endif

} // namespace StandardStreams
