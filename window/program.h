#pragma once

// The program's run from start to end: the window loads and opens the line, shows itself, and
// the event loop runs until the window ends the program. Gives the exit status.
int runProgram();
