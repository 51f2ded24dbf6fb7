#pragma once

#include <QString>

#include <cstdio>

// Windows only: how the program writes to standard output and standard error, in the window
// mode and in the query mode alike. Into a console the text goes as wide characters, which
// the console shows whatever its code page; into a file or a pipe it goes in UTF-8, with
// Windows' line ends. The windowed program has no standard streams of its own unless they were
// redirected; started from a command prompt, it writes into that prompt's console.
namespace WindowsConsole {

// Whether the stream (stdout or stderr) leads anywhere: a console, a file or a pipe.
bool available(std::FILE *stream);

// Writes the whole text; false when the stream leads nowhere or a write failed.
bool write(std::FILE *stream, const QString &text);

} // namespace WindowsConsole
