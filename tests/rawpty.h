#pragma once

#include <QString>

// A pseudo-terminal pair with its slave in raw mode, as a serial line carries bytes, and its
// master non-blocking, so that whoever plays the device waits in an event loop or poll(). Neither
// side passes to a child process.
struct RawPty
{
    int master = -1;
    int slave = -1;
    QString path;
    QString error;
};

RawPty openRawPty();
