#include "toolkit/translations.h"
#include "window/program.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("recepcion-serial"));
    QApplication::setDesktopFileName(QStringLiteral("io.github.recepcion_serial.RecepcionSerial"));
    installSpanishTranslations(app);
    return runProgram();
}
