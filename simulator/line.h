#pragma once

#include <string>

// The simulator's end of the serial line. For a pty, fd is the master and slaveFd is a
// slave descriptor we keep open but never read: without it the master reports POLLHUP and
// read() fails with EIO whenever the program under test has the port closed.
struct Line {
    int fd = -1;
    int slaveFd = -1;
    std::string path; // what the program under test opens
};

// Both return false after printing the reason to stderr.
bool openPty(Line &line);
bool openDevice(Line &line, const std::string &path);
void closeLine(Line &line);

// A symlink that removes itself, unless someone else has replaced it meanwhile.
class Symlink {
public:
    Symlink() = default;
    Symlink(const Symlink &) = delete;
    Symlink &operator=(const Symlink &) = delete;
    ~Symlink() { remove(); }

    // Replaces an existing symlink at linkPath, but never a regular file or anything else.
    bool create(const std::string &linkPath, const std::string &target);
    void remove();

private:
    std::string m_path;
    std::string m_target;
};
