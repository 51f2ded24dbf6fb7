#include "query/query.h"
#include "toolkit/commandline.h"
#include "toolkit/translations.h"
#include "window/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication::setApplicationName(QStringLiteral("recepcion-serial"));
    QApplication::setApplicationVersion(QStringLiteral(RECEPCION_VERSION));
    if (Query::asked(argc, argv))
        return Query::run(argc, argv);
    // --help, --version and a bad option are answered before any display, window or port.
    if (const std::optional<int> status = CommandLine::answer(argc, argv))
        return *status;
    QtCommandLine forQt(argc, argv);
    QApplication app(forQt.argc(), forQt.argv());
    QApplication::setDesktopFileName(QStringLiteral("io.github.recepcion_serial.RecepcionSerial"));
    installSpanishTranslations(app);
    return runProgram();
}
