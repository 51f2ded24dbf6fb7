// librecepcion-refusedtr.so: preloaded (LD_PRELOAD) into the program under test, it refuses to
// raise DTR on every pseudo-terminal, with EIO, as a failing adapter or its driver does. A pty
// by itself answers that it has no modem lines, which is no fault; this is one. Every other
// request goes to the system.

#include <dlfcn.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstdarg>

namespace {

// Linux numbers the pty slaves with these majors (UNIX98_PTY_SLAVE_MAJOR and the seven after).
constexpr unsigned kFirstPtySlaveMajor = 136;
constexpr unsigned kLastPtySlaveMajor = 143;

bool isPtySlave(int fd)
{
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISCHR(info.st_mode))
        return false;
    const unsigned major = ::major(info.st_rdev);
    return major >= kFirstPtySlaveMajor && major <= kLastPtySlaveMajor;
}

} // namespace

extern "C" int ioctl(int fd, unsigned long request, ...) noexcept
{
    va_list arguments;
    va_start(arguments, request);
    void *argument = va_arg(arguments, void *);
    va_end(arguments);
    using Ioctl = int (*)(int, unsigned long, ...);
    static const auto next = reinterpret_cast<Ioctl>(dlsym(RTLD_NEXT, "ioctl"));
    if (!next) {
        errno = ENOSYS;
        return -1;
    }
    if ((request == TIOCMBIS || request == TIOCMSET) && argument
        && (*static_cast<const int *>(argument) & TIOCM_DTR) && isPtySlave(fd)) {
        errno = EIO;
        return -1;
    }
    return next(fd, request, argument);
}
