#pragma once

#include "figure.h"

#include <cstdint>

// The device pours out unasked bytes as fast as the line takes them while nobody presses
// "Recibir": what it costs in memory, whether the window still answers, and whether every byte
// that did not fit is counted as lost.
Figures measureFlood(std::int64_t bytes);
