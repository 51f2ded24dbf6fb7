#!/usr/bin/env python3
"""Runs the program in a Linux guest under QEMU against real kernel serial drivers, ftdi_sio for
an FT232 on USB and 8250 for a 16550, with the host playing each device on a pseudo-terminal.
One boot serves every scenario.

    rig.py --kernel DIR --initramfs FILE --work DIR [--only NAME,...] [--list]
"""

import argparse
import base64
import os
import shlex
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from machine import Machine  # noqa: E402
import scenarios  # noqa: E402

# The guest's names for the two chips.
PORTS = {"ftdi": "/dev/ttyUSB0", "uart": "/dev/ttyS1"}
LOCKS = {"ftdi": "LCK..ttyUSB0", "uart": "LCK..ttyS1"}


def windows_1252(data):
    """The text the program shows for these bytes: Windows-1252, with the five bytes it leaves
    undefined as the code points of the same number."""
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode("cp1252"))
        except UnicodeDecodeError:
            out.append(chr(b))
    return "".join(out)


class Rig:
    def __init__(self, machine, work):
        self.m = machine
        self.work = work
        self.passed = 0
        self.failed = 0
        self.what = ""

    # Reporting, in the form of the other script tests.
    def check(self, ok, text, detail=""):
        if ok:
            print("PASS: %s: %s" % (self.what, text))
            self.passed += 1
        else:
            print("FAIL: %s: %s%s" % (self.what, text, (": " + detail) if detail else ""))
            self.failed += 1
            shot = "failure-%d.png" % self.failed
            try:
                status, _ = self.guest("DISPLAY=$display timeout 20 import -window root \"$work/%s\"" % shot, 30)
                if status == 0:
                    print("      screenshot: %s" % os.path.join(self.work, "guest", shot))
            except (OSError, TimeoutError, ConnectionError):
                pass
        sys.stdout.flush()
        return ok

    def guest(self, script, timeout=120):
        return self.m.shell.run(script, timeout)

    def device(self, chip):
        return self.m.ftdi if chip == "ftdi" else self.m.uart

    def wait(self, seconds, condition):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if condition():
                return True
            time.sleep(0.05)
        return condition()

    # The program in the guest.
    def start(self, name, chip, port=None):
        status, out = self.guest("start_program %s %s" % (name, shlex.quote(port or PORTS[chip])))
        return self.check(status == 0, "the window is on screen", out.strip())

    def end(self, expected=0):
        status, out = self.guest("end_program")
        return self.check(("status %d" % expected) in out, "exit status %d" % expected, out.strip())

    def field(self, name):
        status, out = self.guest("field %s" % name)
        return base64.b64decode(out.strip() or b"").decode("utf-8", "replace")

    def list_text(self, name):
        status, out = self.guest("list_text %s" % name)
        return out.rstrip("\n")

    def stderr(self, name):
        try:
            with open(os.path.join(self.work, "guest", name + ".err"), encoding="utf-8", errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def messages(self, name):
        """How many messages the program wrote: each one it shows goes to standard error too."""
        err = self.stderr(name)
        return sum(1 for line in err.splitlines() if line.startswith(("Aviso:", "Error:")))

    def option(self, chip, name, text, line_speed=None):
        """Chooses text in an option list: the list shows it and no message comes."""
        self.guest("choose %s %s" % (name, shlex.quote(text)))
        if line_speed:
            self.wait(10, lambda: self.device(chip).line()[0] == line_speed)
        shown = self.list_text(name)
        status, out = self.guest("messages_on_screen")
        return self.check(shown == text and out.strip() == "0", "%s shows %s, no message" % (name, text),
                          "shows %r, %s messages: %s" % (shown, out.strip(), self.guest("cat \"$work/$program_name.err\"")[1]))

    def reaches(self, chip, expected):
        """What the chip runs: speed and stop bits from the host's end, data bits and parity
        from QEMU's trace."""
        def now():
            speed, stop = self.device(chip).line()
            told = self.m.chip_settings(chip) or (None, None, None)
            got = {"speed": speed, "stop": stop, "data": told[0], "parity": told[1]}
            return {k: got[k] for k in expected}
        self.wait(10, lambda: now() == expected)
        got = now()
        return self.check(got == expected, "the chip runs %s" % expected, "it runs %s" % got)

    def entries(self):
        status, out = self.guest("list_entries")
        return [line for line in out.splitlines() if line]

    def replug(self):
        """Plugs the adapter back in, as it was, and waits for the guest to see it."""
        try:
            self.m.monitor.command("device_add", driver="usb-serial", bus="xhci.0", chardev="ftdi",
                                   id="ftdi0", **{"always-plugged": True})
        except RuntimeError as error:
            return self.check(False, "the adapter is plugged in again", str(error))
        status, out = self.guest("wait_for 30 device_present /dev/ttyUSB0 && echo back")
        return self.check("back" in out, "the adapter is plugged in again")

    def press(self, device):
        """Recibir, and the request it puts on the line."""
        before = device.requests
        self.guest("press_recibir")
        return self.wait(20, lambda: device.requests > before)

    def shown(self, old, wanted):
        """The Ascii field once it shows wanted, or else what it shows once that changed from
        old into a beginning of wanted (a reply that arrived in pieces), within 20 s."""
        got = ""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            got = self.field("Ascii")
            if got == wanted or (got and got != old and wanted.startswith(got)):
                break
            time.sleep(0.2)
        return got

    def exchange(self, chip, reply, label, numbers=True):
        """Recibir with the device answering reply: the request on the line and the fields (with
        numbers False only Ascii, which shows every byte of the reply).
        A real driver may hand a reply over in pieces, and a press shows what has arrived when
        the first byte comes; the rest waits for the next press. So while the window has shown
        only a beginning of the reply, Recibir is pressed again with the device silent, and the
        pieces together must be the reply."""
        device = self.device(chip)
        text = windows_1252(reply)
        old = self.field("Ascii")
        device.set_reply(reply)
        if not self.check(self.press(device), "%s: Recibir sent FE 18" % label,
                          repr(bytes(device.received[-16:]))):
            return False
        device.set_reply(b"")
        first_piece = self.shown(old, text)
        together = first_piece
        presses = 1
        while together != text and first_piece and text.startswith(together) and presses < 10:
            piece = self.field("Ascii")
            if not self.press(device):
                break
            presses += 1
            piece = self.shown(piece, text[len(together):])
            if not piece:
                break
            together += piece
        pieces = "" if presses == 1 else " (in %d pieces, one a press)" % presses
        # What the device got tells a request pressed twice from a byte lost on the way.
        ok = self.check(together == text, "%s: Ascii shows the %d bytes of the reply%s" % (label, len(reply), pieces),
                        "got %r; the device received %r in %d requests"
                        % (together[:80], bytes(device.received[-16:]), device.requests))
        if not numbers:
            return ok
        first = reply[0]
        expected = {
            "Decimal": str(first), "Hexadecimal": "%X" % first,
            "Octal": "%o" % first, "Binario": "{:08b}".format(first),
        }
        if presses > 1:
            # The numbers describe the last piece's first byte now.
            first = reply[len(together) - len(piece)] if together == text else first
            expected = {
                "Decimal": str(first), "Hexadecimal": "%X" % first,
                "Octal": "%o" % first, "Binario": "{:08b}".format(first),
            }
        got = {name: self.field(name) for name in expected}
        ok &= self.check(got == expected, "%s: the first byte shown as %s" % (label, " / ".join(expected.values())),
                         "got %s" % got)
        return ok


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initramfs", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--program", required=True)
    parser.add_argument("--share", action="append", default=[])
    parser.add_argument("--only", default="")
    parser.add_argument("--boot-seconds", type=int, default=180)
    arguments = parser.parse_args()

    chosen = [s for s in scenarios.ALL if not arguments.only or s.__name__ in arguments.only.split(",")]
    guest_work = os.path.join(arguments.work, "guest")
    os.makedirs(guest_work, exist_ok=True)
    started = time.monotonic()
    machine = Machine(arguments.kernel, arguments.initramfs, arguments.work, arguments.share, [guest_work])
    rig = Rig(machine, arguments.work)
    try:
        why = ""
        try:
            up = machine.connect(arguments.boot_seconds)
        except (OSError, TimeoutError, ConnectionError) as error:
            up = False
            why = ": %s" % error
        if not up:
            # Status 77, and the reason in a file: the caller says in one line that the guest
            # could not be started.
            with open(os.path.join(arguments.work, "boot-failure"), "w") as f:
                f.write("the guest did not start within %d s%s (see qemu.log and guest-console.log)"
                        % (arguments.boot_seconds, why))
            return 77
        print("files in %s" % arguments.work)
        print("guest up in %.1f s" % (time.monotonic() - started))
        env = "export RECEPCION_SOURCE=%s RECEPCION_PROGRAM=%s work=%s" % (
            shlex.quote(arguments.source), shlex.quote(arguments.program), shlex.quote(guest_work))
        status, out = rig.guest(env + "\nsource \"$RECEPCION_SOURCE/tests/vm/guest.sh\"\n"
                                "start_xvfb 90 1280x1024x24 60 \"$work/xvfb.log\" && echo \"X at $display\"")
        rig.what = "guest"
        if not rig.check(status == 0, "an X server in the guest", out.strip()):
            return 1
        for scenario in chosen:
            rig.what = scenario.__name__.replace("_", " ")
            begun = time.monotonic()
            try:
                scenario(rig)
            except Exception as error:  # a scenario's fault is its failure, and the next one runs
                rig.check(False, "the scenario stopped", repr(error))
            rig.guest("stop \"$program_pid\"; program_pid=", timeout=60)
            print("      (%s: %.1f s)" % (scenario.__name__, time.monotonic() - begun))
        print("%d passed, %d failed in %.0f s" % (rig.passed, rig.failed, time.monotonic() - started))
        return 0 if rig.failed == 0 else 1
    finally:
        machine.stop()


if __name__ == "__main__":
    sys.exit(main())
