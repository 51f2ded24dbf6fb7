// recepcion-serial.com, the console companion of the windowed recepcion-serial.exe: a command
// prompt runs it first for a bare "recepcion-serial" and waits for it, so the query mode,
// --help and --version answer in that console with their status. It is built from main.cpp with
// this file in place of windowloader.cpp: its runWindow(), which main() calls for the window,
// does not run the window, which is the windowed program's; it starts the .exe with the same
// command line, and the prompt goes on at once, as for any windowed program. The .exe's start
// then runs from its own main() on, through windowloader.cpp.
#include "windowloader.h"
#include "toolkit/windowsconsole.h"

#include <QCoreApplication>
#include <QString>

#include <windows.h>

namespace {

QString ownPath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD size = ::GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (size == 0)
            return {};
        if (size < path.size())
            return QString::fromWCharArray(path.data(), int(size));
        path.resize(path.size() * 2);
    }
}

// The arguments as typed, after the program's own name, which Windows' rules end at the
// closing quote or at the first blank.
QString argumentsAsTyped()
{
    const QString line = QString::fromWCharArray(::GetCommandLineW());
    qsizetype i = 0;
    if (line.startsWith(u'"')) {
        const qsizetype closing = line.indexOf(u'"', 1);
        i = closing < 0 ? line.size() : closing + 1;
    } else {
        while (i < line.size() && line.at(i) != u' ' && line.at(i) != u'\t')
            ++i;
    }
    return line.sliced(i);
}

} // namespace

int runWindow(int, char **)
{
    QString program = ownPath();
    const qsizetype dot = program.lastIndexOf(u'.');
    if (dot > program.lastIndexOf(u'\\'))
        program.truncate(dot);
    program += QStringLiteral(".exe");
    QString commandLine = u'"' + program + u'"' + argumentsAsTyped();

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    if (!::CreateProcessW(reinterpret_cast<const wchar_t *>(program.utf16()),
                          reinterpret_cast<wchar_t *>(commandLine.data()), nullptr, nullptr,
                          FALSE, 0, nullptr, nullptr, &startup, &started)) {
        const QString reason = qt_error_string(int(::GetLastError()));
        WindowsConsole::write(stderr,
            QCoreApplication::translate("WindowCompanion",
                                        "%1: no se pudo iniciar la ventana (%2): %3\n")
                .arg(QStringLiteral("recepcion-serial"), program, reason));
        return 1;
    }
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    return 0;
}
