"""The network figure's yardstick: the same exchange as the query mode's, made with pyserial.

Usage: pyserialquery.py URL ROUNDS

Opens URL (rfc2217://HOST:PORT or socket://HOST:PORT) at 9600 8N1, then ROUNDS times writes
FE 18 and reads the 2 bytes of the reply. Ends with status 0 when every reply was 41 42, 1
otherwise, so that the bench counts only runs that made the whole exchange.
"""

import sys

import serial

REQUEST = bytes([0xFE, 0x18])
REPLY = bytes([0x41, 0x42])


def main():
    url, rounds = sys.argv[1], int(sys.argv[2])
    # The same bound on a reply's wait as the query's --espera, so that a silent device ends
    # the run rather than the bench's own timeout.
    line = serial.serial_for_url(url, baudrate=9600, bytesize=serial.EIGHTBITS,
                                 parity=serial.PARITY_NONE, stopbits=serial.STOPBITS_ONE,
                                 timeout=2)
    try:
        for _ in range(rounds):
            line.write(REQUEST)
            if line.read(len(REPLY)) != REPLY:
                return 1
    finally:
        line.close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
