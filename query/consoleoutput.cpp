#include "query/consoleoutput.h"

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace ConsoleOutput {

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
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    if (::GetConsoleMode(handle, &mode)) {
        DWORD written = 0;
        ::WriteConsoleW(handle, reinterpret_cast<const wchar_t *>(text.utf16()),
                        DWORD(text.size()), &written, nullptr);
        return;
    }
    const QByteArray bytes = text.toUtf8();
    DWORD written = 0;
    ::WriteFile(handle, bytes.constData(), DWORD(bytes.size()), &written, nullptr);
#else
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
#endif
}

} // namespace ConsoleOutput
