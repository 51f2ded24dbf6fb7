#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

struct Options {
    std::string device;   // empty: create a pseudo-terminal pair
    std::string link;     // symlink to the pty slave, empty: none
    std::string logFile;  // empty: stderr
    std::string sentFile; // raw copy of every byte written to the line

    Bytes request{0xFE, 0x18};
    Bytes reply{0x41, 0x42};
    bool silent = false;
    unsigned delayMs = 0;
    unsigned pieces = 1;
    unsigned gapMs = 50;

    Bytes unasked;
    unsigned unaskedAfterMs = 0;
    std::optional<unsigned> unaskedEveryMs;
    std::uint64_t floodBytes = 0;

    std::optional<unsigned> closeAfterRequests;
    std::optional<unsigned> closeAfterMs;

    std::optional<std::uint32_t> randomSeed;
    bool stdinEof = false;
    bool logSettings = false;
    bool holdOutput = false;
    bool logTaken = false;
};

// Exits the process: 0 after --help, 2 (with a message on stderr) on bad options.
Options parseOptions(int argc, char **argv);

// "41 42", "4142", "00 FE ff": whitespace-separated groups of hex digit pairs.
std::optional<Bytes> parseHex(std::string_view text);

// "41 42": upper case, two digits per byte, single spaces.
std::string toHex(const std::uint8_t *data, std::size_t size);
