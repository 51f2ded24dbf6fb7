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
    if (!attached)
        return nullptr;
    handle = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return nullptr;
    ::SetStdHandle(which, handle);
    return handle;
}

bool writeConsole(HANDLE handle, const QString &text)
{
    const auto *characters = reinterpret_cast<const wchar_t *>(text.utf16());
    qsizetype left = text.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteConsoleW(handle, characters, DWORD(left), &written, nullptr) || written == 0)
            return false;
        characters += written;
        left -= written;
    }
    return true;
}

bool writeFile(HANDLE handle, const QString &text)
{
    QString windowsText = text;
    windowsText.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    windowsText.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    const QByteArray bytes = windowsText.toUtf8();
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, data, DWORD(left), &written, nullptr) || written == 0)
            return false;
        data += written;
        left -= written;
    }
    return true;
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
    return ::GetConsoleMode(handle, &mode) ? writeConsole(handle, text) : writeFile(handle, text);
}

} // namespace WindowsConsole
