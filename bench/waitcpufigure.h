#pragma once

#include "figure.h"

#include <chrono>

// CPU that a press of "Recibir" costs while the device never answers.
Figures measureWaitCpu(std::chrono::milliseconds wait);
