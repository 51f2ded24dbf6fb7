#pragma once

// The kernel's own termios2, which gives a line's speed in bit/s, as each architecture lays it
// out (PowerPC, MIPS, SPARC and Alpha differ from x86 in its size, its request number and its
// speed flags). The kernel's headers define a struct termios of their own that clashes with the
// C library's <termios.h>, so they are read in this file's source only, and nothing of theirs
// leaks through this header.
namespace KernelTermios {

struct Line
{
    unsigned int cflag = 0;
    unsigned int iflag = 0;
    // The output speed in bit/s; the line's when its speed code in cflag is otherSpeedCode().
    unsigned int outputSpeed = 0;
};

// The line behind the descriptor, through TCGETS2: 0 when it was read, or the errno.
int read(int descriptor, Line &line);

// Whether TCGETS2's failure says only that this system lacks it: an old kernel answers EINVAL
// or ENOTTY, qemu-user ENOSYS (Debian 12's) or ENOTTY (10.0's), a container's emulated terminal
// any of them.
bool lacksTermios2(int error);

// Flags of the control (cflag) and input (iflag) words, each within its mask.
struct Flags
{
    unsigned int cflagMask = 0;
    unsigned int cflag = 0;
    unsigned int iflagMask = 0;
    unsigned int iflag = 0;
};

// Sets the flags within their masks and leaves every other flag and the speed as they are:
// through termios2 where the system has it, through plain termios where it lacks it. Writes
// nothing when the line has them already. 0, or the errno.
int putFlags(int descriptor, const Flags &flags);

// The code in a cflag's speed bits that says the speed is given in bit/s (BOTHER), and the mask
// of those bits (CBAUD), as this architecture's kernel has them.
unsigned int otherSpeedCode();
unsigned int speedMask();

// The request number of TCGETS2, for a test's stand-in for the C library's ioctl.
unsigned long readRequest();

} // namespace KernelTermios
