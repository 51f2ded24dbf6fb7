#pragma once

#include "link/linksettings.h"

#include <algorithm>
#include <chrono>

// The one reckoning, for the exchange, of how long characters take on the line: start, data,
// parity and stop bits each at the line's speed, truncated to the microsecond.
inline std::chrono::microseconds lineTime(const LinkSettings &line, qint64 characters)
{
    const qint64 baud = std::max<qint64>(line.baudRate, 1);
    return std::chrono::microseconds(characters * line.bitsPerCharacter() * 1'000'000 / baud);
}
