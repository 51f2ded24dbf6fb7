// The third step of the window's start: the window module's entry on Linux (elsewhere linked into
// the program), called by runWindow() in windowloader.cpp. It makes the
// application object from the command line that Qt is to see, loads Qt's Spanish translations,
// and hands on to runProgram() in window/program.cpp. It is a file apart because it is the
// module's entry, the one function of ours that the module lets the program see, and because the
// tests run runProgram() under an application object of their own.
#include "window/windowmain.h"

#include "toolkit/commandline.h"
#include "toolkit/translations.h"
#include "window/program.h"

#include <QApplication>

int recepcion_window_main(int argc, char **argv)
{
    // Declared before app to outlive it: QApplication needs argc and argv valid throughout its
    // life.
    QtCommandLine forQt(argc, argv);
    QApplication app(forQt.argc(), forQt.argv());
    QApplication::setDesktopFileName(QStringLiteral("io.github.recepcion_serial.RecepcionSerial"));
    installSpanishTranslations(app);
    return runProgram();
}
