#pragma once

#include <QtGlobal>

// The window's whole run, from the command line that Qt is to see to the exit status. On Linux
// the window and the libraries of Qt's GUI live in a module of their own, loaded only when a
// window is wanted, so that the query mode starts without them.
extern "C" Q_DECL_EXPORT int recepcion_window_main(int argc, char **argv);
