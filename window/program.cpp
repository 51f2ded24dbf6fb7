#include "window/program.h"

#include "toolkit/eventpump.h"
#include "window/mainwindow.h"

#include <QApplication>

int runProgram()
{
    // The window ends the program itself, also from inside a waiting exchange; a window that is
    // merely hidden must not end it with another status behind its back.
    QApplication::setQuitOnLastWindowClosed(false);
    MainWindow form;
    QObject::connect(&form.pump(), &EventPump::programEnded, qApp,
                     [](int status) { QCoreApplication::exit(status); });
    if (!form.load())
        return form.pump().status();
    form.showCentred();
    return QApplication::exec();
}
