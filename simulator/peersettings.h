#pragma once

#include <string>

// The settings of the serial line behind fd as the program on its other end made them, such
// as "9600 8N1"; empty when they cannot be read. On a pty the master reads the slave's settings.
// The speed comes from termios2, which holds any speed a program set, standard or not, and
// where termios2 is not answered, from the standard speed's code.
std::string lineSettings(int fd);
