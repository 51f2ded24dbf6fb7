#include "query/consoleoutput.h"

#ifdef Q_OS_WIN
#include "toolkit/windowsconsole.h"
#endif

namespace ConsoleOutput {

void write(std::FILE *stream, const QString &text)
{
#ifdef Q_OS_WIN
    WindowsConsole::write(stream, text);
#else
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
#endif
}

} // namespace ConsoleOutput
