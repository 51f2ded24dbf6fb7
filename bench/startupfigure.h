#pragma once

#include "figure.h"

#include <QString>

struct StartupPrograms
{
    QString program;
    QString emptyWindow;
    QString simulator;
};

// Start-up time and peak memory of the real program next to an empty Qt window, both started
// from outside on this X display, the program with port 1 on a simulated device.
Figures measureStartup(const StartupPrograms &programs, int runs);
