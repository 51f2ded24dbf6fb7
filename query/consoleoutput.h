#pragma once

#include <QString>

#include <cstdio>

// Writes the query mode's text to standard output or standard error in UTF-8, whatever the
// locale, for the script that reads it. On Windows it writes as the window mode does
// (toolkit/windowsconsole.h): wide characters into a console, UTF-8 into a file or a pipe. A
// write that fails is noted for the end status (StandardStreams).
namespace ConsoleOutput {

void write(std::FILE *stream, const QString &text);

} // namespace ConsoleOutput
