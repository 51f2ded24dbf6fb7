#include "query/consoleoutput.h"

#include "toolkit/standardstreams.h"

#ifdef Q_OS_WIN
#include "toolkit/windowsconsole.h"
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
    if (!WindowsConsole::available(stream)) {
        // Nowhere to write to, as with a stream closed at start: standard output's lines are
        // lost, while missing warnings on standard error are what whoever closed it asked for.
        if (stream == stdout)
            failed(stream, true, ERROR_INVALID_HANDLE);
        return;
    }
    if (!WindowsConsole::write(stream, text))
        failed(stream, false, ::GetLastError());
#else
    StandardStreams::write(stream, text.toUtf8());
#endif
}

} // namespace ConsoleOutput
