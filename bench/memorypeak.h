#pragma once

#include <optional>

// This process's resident memory from /proc/self/status, in KiB.
namespace MemoryPeak {

std::optional<long> peakKiB();
std::optional<long> residentKiB();

// Starts the peak afresh from what is resident now, so that a later peakKiB() shows only what
// came after. False when the kernel refuses.
bool reset();

} // namespace MemoryPeak
