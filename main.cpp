// The program's start, the first step for both modes and every platform. The query mode
// (--consultar) runs from here on Qt Core alone; --help, --version, a bad option and a missing
// display are answered here, before any window or port. The window is handed on to runWindow()
// (windowloader.h), which is windowloader.cpp in the program that shows the window (it loads the
// window's module on Linux) and windowcompanion.cpp in recepcion-serial.com, the console companion
// on Windows, which starts the windowed recepcion-serial.exe instead. The window's own start then
// goes on in window/windowmain.cpp and window/program.cpp.
#include "query/query.h"
#include "toolkit/commandline.h"
#include "toolkit/standardstreams.h"
#include "windowloader.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    // Before anything opens a file, so that none takes the number of a closed standard stream.
    StandardStreams::guardClosed();
    QCoreApplication::setApplicationName(QStringLiteral("recepcion-serial"));
    QCoreApplication::setApplicationVersion(QStringLiteral(RECEPCION_VERSION));
    if (Query::asked(argc, argv))
        return Query::run(argc, argv);
    // --help, --version, a bad option and a missing display are answered before any window or
    // port.
    if (const std::optional<int> status = CommandLine::answer(argc, argv))
        return StandardStreams::endStatus(*status);
    return StandardStreams::endStatus(runWindow(argc, argv));
}
