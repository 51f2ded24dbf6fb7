#pragma once

#include "toolkit/endsignals.h"

class PortOpening;

// What the program's start began before the window's module was loaded, so that it runs while
// the module loads: port 1's opening (none for a line across the network), and the end signals
// held until the window's handlers for them are in place.
struct StartAhead
{
    PortOpening *opening = nullptr;
    EndSignals::Hold *heldSignals = nullptr;
};

// The program's run from start to end: the window loads and opens the line, shows itself, and
// the event loop runs until the window ends the program. Gives the exit status. Without a start
// begun ahead, port 1's opening is begun here.
int runProgram(const StartAhead *ahead = nullptr);
