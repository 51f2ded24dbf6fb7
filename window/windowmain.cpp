#include "window/windowmain.h"

#include "toolkit/commandline.h"
#include "toolkit/translations.h"

#include <QApplication>

int recepcion_window_main(int argc, char **argv, const StartAhead *ahead)
{
    QtCommandLine forQt(argc, argv);
    QApplication app(forQt.argc(), forQt.argv());
    QApplication::setDesktopFileName(QStringLiteral("io.github.recepcion_serial.RecepcionSerial"));
    installSpanishTranslations(app);
    return runProgram(ahead);
}
