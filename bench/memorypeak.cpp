#include "memorypeak.h"

#include <fstream>
#include <string>

namespace {

std::optional<long> statusField(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ':', 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    }
    return std::nullopt;
}

} // namespace

namespace MemoryPeak {

std::optional<long> peakKiB()
{
    return statusField("VmHWM");
}

std::optional<long> residentKiB()
{
    return statusField("VmRSS");
}

bool reset()
{
    // "5" resets the peak resident size to the present one (Linux 4.0 and later).
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    clearRefs.flush();
    return bool(clearRefs);
}

} // namespace MemoryPeak
