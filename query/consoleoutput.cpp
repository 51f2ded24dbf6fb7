#include "query/consoleoutput.h"

#include "toolkit/standardstreams.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ConsoleOutput {

#ifdef Q_OS_WIN
namespace {

// A write that did not go through is noted, and one to standard output said on standard error.
void failed(std::FILE *stream, bool closed, DWORD code)
{
    const QString say =
        StandardStreams::noteFailed(stream, closed, StandardStreams::systemText(code));
    if (!say.isEmpty())
        write(stderr, say);
}

} // namespace
#endif

void write(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    // A program with a window starts without standard streams unless they were redirected;
    // started from a command prompt, it can still write into that prompt's console.
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
        if (attached) {
            handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
            ::SetStdHandle(which, handle);
        }
    }
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) {
        // Nowhere to write to, as with a stream closed at start: standard output's lines are
        // lost, while missing warnings on standard error are what whoever closed it asked for.
        if (stream == stdout)
            failed(stream, true, ERROR_INVALID_HANDLE);
        return;
    }
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()),
                             DWORD(text.size()), &written, nullptr)
            || written != DWORD(text.size()))
            failed(stream, false, ::GetLastError());
        return;
    }
    const QByteArray bytes = text.toUtf8();
    DWORD written = 0;
    if (!::WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr)
        || written != DWORD(bytes.size()))
        failed(stream, false, ::GetLastError());
#else
    StandardStreams::write(stream, text.toUtf8());
#endif
}

} // namespace ConsoleOutput
