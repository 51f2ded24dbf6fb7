/* The floor of the query figure: the least a program can do for one query. It opens the serial
 * device named by its argument, sets it raw at 9600 bit/s 8N1, writes FE and then 18, and reads
 * the reply as the query mode ends it (the first byte within 2 s, then until 20 ms pass without
 * one), prints the reply's bytes in hexadecimal and exits: 0 with a reply, 3 without, 1 when the
 * device cannot be used. */
#include <fcntl.h>
#include <poll.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

enum { kWaitMs = 2000, kGapMs = 20 };

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s DEVICE\n", argv[0]);
        return 2;
    }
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
    unsigned char reply[65536];
    size_t got = 0;
    struct pollfd ready = {fd, POLLIN, 0};
    while (got < sizeof reply && poll(&ready, 1, got == 0 ? kWaitMs : kGapMs) > 0) {
        const ssize_t n = read(fd, reply + got, sizeof reply - got);
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    for (size_t i = 0; i < got; ++i)
        printf(i ? " %02X" : "%02X", reply[i]);
    printf("\n");
    close(fd);
    return got > 0 ? 0 : 3;
}
