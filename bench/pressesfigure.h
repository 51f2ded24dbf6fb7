#pragma once

#include "figure.h"

// Recibir pressed again and again on a device that never answers, as a key held down does: what
// the presses cost while they are made, while they all wait, and at the end.
Figures measureHeldPresses(int presses);
