#pragma once

// Runs the window and gives its exit status. Where the window is a module of its own (Linux),
// it is loaded here first; when it cannot be, a Spanish message says why and the status is 1.
int runWindow(int argc, char **argv);
