#pragma once

#include "figure.h"

#include <QString>

struct NetworkPrograms
{
    QString program;
    QString simulator;
    // Debian's python3, with python3-serial, and the script that makes the exchange with it.
    QString python;
    QString pyserialScript;
};

struct NetworkCounts
{
    // Rounds of single queries, and rounds of runs of many exchanges each.
    int queryRuns;
    int exchangeRuns;
};

// The query mode across the network, beside pyserial making the same exchange: both started from
// exec to exit, in turns, against one ser2net of the bench's own that serves the simulated
// device on an rfc2217:// and a socket:// port of 127.0.0.1, with `chardelay: false`.
Figures measureNetwork(const NetworkPrograms &programs, const NetworkCounts &counts);
