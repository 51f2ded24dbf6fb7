#!/usr/bin/env python3
"""Writes a line to standard output each time one of the given device files is opened, until it
is ended. Runs in the guest, where the kernel is the one whose serial8250 ports Qt opens to list
them: inotify reports every open of a device file, by whoever makes it.

    watchopens.py PATH...
"""

import ctypes
import os
import select
import struct
import sys

IN_OPEN = 0x20

libc = ctypes.CDLL(None, use_errno=True)
descriptor = libc.inotify_init1(os.O_CLOEXEC)
if descriptor < 0:
    sys.exit("inotify_init1: %s" % os.strerror(ctypes.get_errno()))
watched = {}
for path in sys.argv[1:]:
    watch = libc.inotify_add_watch(descriptor, path.encode(), IN_OPEN)
    if watch < 0:
        sys.exit("inotify_add_watch %s: %s" % (path, os.strerror(ctypes.get_errno())))
    watched[watch] = path
print("watching %s" % " ".join(sys.argv[1:]), flush=True)
while True:
    select.select([descriptor], [], [])
    data = os.read(descriptor, 65536)
    offset = 0
    while offset < len(data):
        watch, mask, _cookie, length = struct.unpack_from("iIII", data, offset)
        offset += 16 + length
        if mask & IN_OPEN:
            print("opened %s" % watched.get(watch, "?"), flush=True)
