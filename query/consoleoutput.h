#pragma once

#include <QString>

#include <cstdio>

// Writes the query mode's text to standard output or standard error in UTF-8, whatever the
// locale, for the script that reads it. On Windows the program has no console of its own: it
// writes into the console of whoever started it, as wide characters so that every character
// shows, and in UTF-8 into a file or a pipe. A write that fails is noted for the end status
// (StandardStreams).
namespace ConsoleOutput {

void write(std::FILE *stream, const QString &text);

} // namespace ConsoleOutput
