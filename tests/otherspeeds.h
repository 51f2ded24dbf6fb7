#pragma once

#include <QString>

#include <optional>

// Whether the system can hold a speed that the termios codes cannot name (BOTHER, set and read
// with TCSETS2 and TCGETS2) on the terminal at PATH: nothing when it can, else the system's
// reason. Every Linux kernel since 2.6.20 can; qemu-user has neither request, so under it such a
// speed cannot be set at all.
std::optional<QString> otherSpeedsRefused(const QString &path);
