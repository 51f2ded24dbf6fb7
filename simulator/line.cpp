#include "line.h"

#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>

namespace {

void report(const std::string &what)
{
    std::fprintf(stderr, "recepcion-sim: %s: %s\n", what.c_str(), std::strerror(errno));
}

bool setFlags(int fd, int statusFlags)
{
    const int flags = fcntl(fd, F_GETFL);
    return flags >= 0 && fcntl(fd, F_SETFL, flags | statusFlags) == 0
           && fcntl(fd, F_SETFD, FD_CLOEXEC) == 0;
}

} // namespace

bool openPty(Line &line)
{
    // Raw from the start: the slave's termios belongs to the tty, not to a descriptor, so
    // a program that opens the port without configuring it (a quick Python test) sees raw
    // bytes too, with no echo and no CR/LF translation.
    termios raw{};
    cfmakeraw(&raw);
    if (openpty(&line.fd, &line.slaveFd, nullptr, &raw, nullptr) != 0) {
        report("openpty");
        return false;
    }
    char name[PATH_MAX];
    if (ptsname_r(line.fd, name, sizeof name) != 0) {
        report("ptsname");
        closeLine(line);
        return false;
    }
    line.path = name;
    if (!setFlags(line.fd, O_NONBLOCK) || fcntl(line.slaveFd, F_SETFD, FD_CLOEXEC) != 0) {
        report("fcntl");
        closeLine(line);
        return false;
    }
    return true;
}

bool openDevice(Line &line, const std::string &path)
{
    line.fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (line.fd < 0) {
        report(path);
        return false;
    }
    termios tio{};
    if (tcgetattr(line.fd, &tio) != 0) {
        report(path);
        closeLine(line);
        return false;
    }
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB | CRTSCTS);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 1;
    tio.c_cc[VTIME] = 0;
    if (tcsetattr(line.fd, TCSANOW, &tio) != 0) {
        report(path);
        closeLine(line);
        return false;
    }
    // Whatever arrived before we started was not meant for this run.
    tcflush(line.fd, TCIOFLUSH);
    line.path = path;
    return true;
}

void closeLine(Line &line)
{
    if (line.fd >= 0)
        close(line.fd);
    if (line.slaveFd >= 0)
        close(line.slaveFd);
    line.fd = line.slaveFd = -1;
}

bool Symlink::create(const std::string &linkPath, const std::string &target)
{
    struct stat st{};
    if (lstat(linkPath.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
        std::fprintf(stderr, "recepcion-sim: %s exists and is not a symlink; not replacing it\n",
                     linkPath.c_str());
        return false;
    }
    // symlink() + rename() replaces an old link atomically, so a program polling for the
    // path never sees it missing or pointing at a dead pty.
    const std::string temporary = linkPath + ".tmp" + std::to_string(getpid());
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) {
        report("symlink " + temporary);
        return false;
    }
    if (rename(temporary.c_str(), linkPath.c_str()) != 0) {
        report("rename " + temporary + " to " + linkPath);
        unlink(temporary.c_str());
        return false;
    }
    m_path = linkPath;
    m_target = target;
    return true;
}

void Symlink::remove()
{
    if (m_path.empty())
        return;
    char buffer[PATH_MAX];
    const ssize_t n = readlink(m_path.c_str(), buffer, sizeof buffer - 1);
    if (n >= 0 && std::string(buffer, static_cast<std::size_t>(n)) == m_target)
        unlink(m_path.c_str());
    m_path.clear();
}
