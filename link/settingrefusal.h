#pragma once

#include <QString>

// Why the port did not take new settings, for the sentence that tells the user.
struct SettingRefusal
{
    enum class Kind {
        // The system refused the change; detail is its own words.
        System,
        // The system took the change, but reading the line back shows other values; detail
        // says what the port kept ("9600 bit/s").
        NotKept,
        // The driver would report the change as taken while its chip runs something else;
        // detail says so.
        Driver,
    };
    Kind kind = Kind::System;
    QString detail;
    // Putting the old settings back did not take either; then this says what the port runs.
    QString stuckAt;
};
