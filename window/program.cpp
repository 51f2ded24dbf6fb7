// The last step of the window's start, and the window's whole run: called by
// recepcion_window_main() in window/windowmain.cpp once the application object is there (and by
// the tests, under their own). It sets the program's icon and its handlers of the end signals,
// begins port 1's opening on a thread of its own (link/portopening.h), builds the window, which
// takes the port from that opening, shows it and runs the event loop until the window ends the
// program.
#include "window/program.h"

#include "link/linefactory.h"
#include "link/portnames.h"
#include "link/portopening.h"
#include "toolkit/endsignals.h"
#include "widgetkit/programend.h"
#include "window/mainwindow.h"
#include "window/outsideend.h"
#include "window/programicon.h"

#include <QApplication>

#include <optional>

int runProgram()
{
    // The window ends the program itself, also from inside a waiting exchange; a window that is
    // merely hidden must not end it with another status behind its back.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every window of the program bears its icon, the message of a port that cannot be opened
    // at start too, which comes before the main window and has no parent.
    QApplication::setWindowIcon(programIcon());
    // A logout, `kill` or Ctrl+C ends the program as the close box does, also during a wait or
    // a message. It outlives the window, so no signal finds the default action, which would
    // leave the port's lock file behind, while the port closes.
    const EndSignals endSignals;
    // The port opens beside the window's making; the window takes it when it loads. A line
    // across the network has no lock file to wait for: it connects from the window's event
    // loop, with the window up.
    const PortId first = PortNames::portNumber(1);
    std::optional<PortOpening> opening;
    if (!LineFactory::isNetwork(first))
        opening.emplace(first, LineSettings());
    MainWindow form;
    QObject::connect(&endSignals, &EndSignals::arrived, &form, [&form] { endFromOutside(form); });
    if (!form.load(opening ? &*opening : nullptr))
        return form.programEnd().status();
    // Connected only now: once told to exit, Qt makes every later modal loop return at once
    // until the main loop runs, so an end before it must not go through exit().
    QObject::connect(&form.programEnd(), &ProgramEnd::programEnded, qApp,
                     [](int status) { QCoreApplication::exit(status); });
    form.showCentred();
    return QApplication::exec();
}
