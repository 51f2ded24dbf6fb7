#pragma once

// The window's part of the program, called by main() once the command line asks for a window,
// and the exit status it ends with. In the program that shows the window it is
// windowloader.cpp: where the window is a module of its own (Linux), it is loaded there first;
// when it cannot be, a Spanish message says why and the status is 1. In the console companion on
// Windows it is windowcompanion.cpp, which starts the windowed program and gives 0 at once.
int runWindow(int argc, char **argv);
