#pragma once

#include "figure.h"

#include <QString>

struct StartupPrograms
{
    QString program;
    QString emptyWindow;
    QString controlsWindow;
    QString simulator;
};

// Start-up time and peak memory of the real program next to two floors: an empty Qt window, and a
// window with the program's controls and nothing behind them. All three are started from outside
// on this X display, the same way, the program with port 1 on a simulated device.
Figures measureStartup(const StartupPrograms &programs, int runs);
