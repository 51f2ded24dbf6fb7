/* The floor of the query figure: the least a program can do for one query. It opens the serial
 * device named by its first argument, sets it raw at 9600 bit/s 8N1, writes FE and then 18, and
 * reads the reply as the query mode ends it: the first byte within 2 s, then until 20 ms pass
 * without one, and then until the line has been quiet for 20 ms more, reading what comes
 * meanwhile; or, given a count as its second argument, until that many bytes came, at once. It
 * prints the reply's bytes in hexadecimal and exits: 0 with a reply, 3 without, 1 when the device
 * cannot be used. */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

enum { kWaitMs = 2000, kGapMs = 20 };

int main(int argc, char **argv)
{
    if (argc != 2 && argc != 3) {
        fprintf(stderr, "usage: %s DEVICE [BYTES]\n", argv[0]);
        return 2;
    }
    unsigned char reply[65536];
    const size_t count = argc == 3 ? (size_t)strtoul(argv[2], NULL, 10) : 0;
    const size_t wanted = count > 0 && count < sizeof reply ? count : sizeof reply;
    const int fd = open(argv[1], O_RDWR | O_NOCTTY);
    struct termios settings;
    if (fd < 0 || tcgetattr(fd, &settings) != 0) {
        perror(argv[1]);
        return 1;
    }
    cfmakeraw(&settings);
    cfsetspeed(&settings, B9600);
    settings.c_cflag |= CLOCAL | CREAD;
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        perror(argv[1]);
        return 1;
    }
    const unsigned char first = 0xFE, second = 0x18;
    if (write(fd, &first, 1) != 1 || write(fd, &second, 1) != 1) {
        perror(argv[1]);
        return 1;
    }
    size_t got = 0;
    struct pollfd ready = {fd, POLLIN, 0};
    while (got < wanted && poll(&ready, 1, got == 0 || count > 0 ? kWaitMs : kGapMs) > 0) {
        const ssize_t n = read(fd, reply + got, wanted - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    unsigned char tail[256];
    while (count == 0 && got > 0 && poll(&ready, 1, kGapMs) > 0 && read(fd, tail, sizeof tail) > 0)
        ;
    for (size_t i = 0; i < got; ++i)
        printf(i ? " %02X" : "%02X", reply[i]);
    printf("\n");
    close(fd);
    return got > 0 ? 0 : 3;
}
