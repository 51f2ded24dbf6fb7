#pragma once

#include "figure.h"

// Presses of "Recibir" one after another, each answered at once by the device: how long from the
// device's write to all five fields written, and how many exchanges fit in a second.
Figures measureLatency(int exchanges);
Figures measureThroughput(int exchanges);
