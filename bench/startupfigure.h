#pragma once

#include "figure.h"

#include <QString>

#include <cstdint>

struct StartupPrograms
{
    QString program;
    QString emptyWindow;
    QString controlsWindow;
    QString simulator;
};

// Start-up time and peak memory of the real program next to two floors: an empty Qt window, and a
// window with the program's controls and nothing behind them. All three are started from outside
// on this X display, the same way, the program with port 1 on a simulated device, interleaved:
// each of the runs rounds starts all three once, in an order shuffled with the seed.
Figures measureStartup(const StartupPrograms &programs, int runs, std::uint32_t seed);
