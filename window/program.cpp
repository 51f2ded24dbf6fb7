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
    if (!form.load())
        return form.pump().status();
    // Connected only now: once told to exit, Qt makes every later modal loop return at once
    // until the main loop runs, so an end before it must not go through exit().
    QObject::connect(&form.pump(), &EventPump::programEnded, qApp,
                     [](int status) { QCoreApplication::exit(status); });
    form.showCentred();
    return QApplication::exec();
}
