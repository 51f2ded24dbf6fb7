#pragma once

// A stand-in in front of the C library's ioctl(), for the libraries preloaded into a program under
// test and for a test program itself, which answer or watch some requests and pass the others on.
// The one file of a binary that includes this header defines
//     int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next next);
// and every ioctl() of the process, Qt's included, goes through it; `next` is the C library's.

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>

namespace IoctlStandIn {

using Next = int (*)(int, unsigned long, ...);

// Linux numbers the pty slaves with these majors (UNIX98_PTY_SLAVE_MAJOR and the seven after).
inline bool isPtySlave(int fd)
{
    constexpr unsigned kFirstPtySlaveMajor = 136;
    constexpr unsigned kLastPtySlaveMajor = 143;
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor;
}

} // namespace IoctlStandIn

int ioctlStandIn(int fd, unsigned long request, void *argument, IoctlStandIn::Next next);

// Every request the system knows takes at most one argument, a number or a pointer.
extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    static const auto next = reinterpret_cast<IoctlStandIn::Next>(dlsym(RTLD_NEXT, "ioctl"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    return ioctlStandIn(fd, request, argument, next);
}
