/*
 * Finds the Windows handle behind a C stream and sends text down it in one of two forms, chosen
 * afresh on each write by the kind of handle found. Both forms share one loop that copes with
 * partial writes. Attaching to the parent's console is tried once per process, and both streams go
 * by that one result.
 */
#include "toolkit/windowsconsole.h"

#include <windows.h>

namespace {

HANDLE streamHandle(std::FILE *stream)
{
    const DWORD which = stream == stderr ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE;
    HANDLE handle = ::GetStdHandle(which);
    if (handle != nullptr && handle != INVALID_HANDLE_VALUE)
        return handle;
    // A windowed program starts without standard streams unless they were redirected; started
    // from a command prompt, it can still write into that prompt's console.
    static const bool attached = ::AttachConsole(ATTACH_PARENT_PROCESS) != 0;
    // A process can be attached to one console only, so a second attempt for the other stream
    // would fail; the static keeps the first answer.
    if (!attached)
        return nullptr;
    // Once stored as the standard handle, it is found by the check at the top on the next call, so
    // the console is opened once per stream.
    handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    ::SetStdHandle(which, handle);
    return handle;
}

// Hands the units over in as many writes as the handle takes them.
template<typename Unit, typename Write>
bool writeAll(const Unit *units, qsizetype left, Write write)
{
    while (left > 0) {
        DWORD written = 0;
        // A successful write of zero units also counts as failure, or the loop would never end.
        if (!write(units, DWORD(left), &written) || written == 0)
            return false;
        units += written;
        left -= written;
    }
    return true;
}

bool writeConsole(HANDLE handle, const QString &text)
{
    return writeAll(reinterpret_cast<const wchar_t *>(text.utf16()), text.size(),
                    [handle](const wchar_t *characters, DWORD count, DWORD *written) {
                        return ::WriteConsoleW(handle, characters, count, written, nullptr);
                    });
}

bool writeFile(HANDLE handle, const QString &text)
{
    QString windowsText = text;
    // Existing pairs are folded first; otherwise "a\r\nb" would become "a\r\r\nb".
    windowsText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    windowsText.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const QByteArray bytes = windowsText.toUtf8();
    return writeAll(bytes.constData(), bytes.size(),
                    [handle](const char *data, DWORD count, DWORD *written) {
                        return ::WriteFile(handle, data, count, written, nullptr);
                    });
}

} // namespace

namespace WindowsConsole {

bool available(std::FILE *stream)
{
    return streamHandle(stream) != nullptr;
}

bool write(std::FILE *stream, const QString &text)
{
    const HANDLE handle = streamHandle(stream);
    if (handle == nullptr)
        return false;
    DWORD mode = 0;
    // GetConsoleMode fails for a file or a pipe, which is what tells them from a console.
    return ::GetConsoleMode(handle, &mode) ? writeConsole(handle, text) : writeFile(handle, text);
}

} // namespace WindowsConsole
