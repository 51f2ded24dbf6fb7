"""The rig's scenarios, in the order they run. Each takes the Rig and reports PASS and FAIL
lines; each leaves the adapter plugged in, and the rig ends the program after it."""

import shlex
import time

CHIPS = ("ftdi", "uart")
EXAMPLE = b"\x41\x42"


def worked_example(rig):
    for chip in CHIPS:
        rig.what = "worked example, %s" % chip
        if rig.start("example-" + chip, chip):
            rig.exchange(chip, EXAMPLE, "41 42")
            rig.end(0)


def every_byte(rig):
    for chip in CHIPS:
        for speed in (9600, 115200):
            rig.what = "all 256 byte values at %d bit/s, %s" % (speed, chip)
            if not rig.start("bytes-%s-%d" % (chip, speed), chip):
                continue
            if speed != 9600 and not rig.option(chip, "Velocidad", str(speed), line_speed=speed):
                continue
            device = rig.device(chip)
            device.clear()
            rig.exchange(chip, bytes(range(256)), "00 .. FF")
            sent = bytes(device.received)
            rig.check(sent and sent == b"\xfe\x18" * (len(sent) // 2), "the device received only FE 18",
                      repr(sent))
            rig.end(0)


# Each option the panel offers, what reaches the chip, and the value that puts the line back.
# Every speed the list offers, and two faster ones typed in; an FTDI chip's slowest is 184
# bit/s, so its 110 and 150 are among the refusals.
SLOWEST = {"ftdi": 184, "uart": 0}
OPTIONS = [("Velocidad", str(speed), {"speed": speed})
           for speed in (110, 150, 300, 600, 1200, 2400, 4800, 19200, 115200, 9600)] + [
    ("Paridad", "Paridad Par", {"parity": "E"}),
    ("Paridad", "Paridad Impar", {"parity": "O"}),
    ("Paridad", "Sin Paridad", {"parity": "N"}),
    ("Datos", "7 Datos", {"data": 7}),
    ("Datos", "8 Datos", {"data": 8}),
    ("Parada", "2 Bit", {"stop": 2}),
    ("Parada", "1 Bit", {"stop": 1}),
]


def every_option(rig):
    for chip in CHIPS:
        rig.what = "options, %s" % chip
        if not rig.start("options-" + chip, chip):
            continue
        for k, (name, text, expected) in enumerate(OPTIONS):
            if expected.get("speed", SLOWEST[chip]) < SLOWEST[chip]:
                continue
            rig.what = "options, %s, %s" % (chip, text)
            if rig.option(chip, name, text, line_speed=expected.get("speed")):
                rig.reaches(chip, expected)
                # A reply of its own for each exchange, so that no field shows an older one.
                rig.exchange(chip, bytes([0x30 + k, 0x61 + k]), "then an exchange", numbers=False)
        rig.what = "options, %s" % chip
        rig.end(0)


# What a driver does not take: the list, the text, the driver, and words the message must hold.
# Each list is first set to the value in force, which it must show again after the refusal.
REFUSALS = [
    ("ftdi", "Datos", "8 Datos", "6", ["6 bits de datos"]),
    ("ftdi", "Datos", "8 Datos", "5", ["5 bits de datos", "ftdi_sio"]),
    ("uart", "Velocidad", "9600", "230400", ["230400 bit/s", "9600 bit/s"]),
    ("ftdi", "Velocidad", "9600", "110", ["110 bit/s", "ftdi_sio", "184 bit/s"]),
    ("ftdi", "Velocidad", "9600", "150", ["150 bit/s", "ftdi_sio", "184 bit/s"]),
]


def refusals(rig):
    for chip, name, first, text, words in REFUSALS:
        rig.what = "refused %s %s, %s" % (text, name, chip)
        if not rig.start("refused-%s-%s" % (chip, text), chip):
            continue
        if not rig.option(chip, name, first):
            continue
        before = rig.list_text(name)
        speed_before = rig.device(chip).line()
        chip_before = rig.m.chip_settings(chip)
        rig.guest("choose %s %s" % (name, shlex.quote(text)))
        status, out = rig.guest("answer_message 20")
        said = rig.stderr("refused-%s-%s" % (chip, text))
        rig.check(status == 0 and all(w in said for w in words) and "anterior" in said,
                  "a message box saying why, naming %s" % ", ".join(words), said)
        rig.check(rig.messages("refused-%s-%s" % (chip, text)) == 1, "one message only",
                  rig.stderr("refused-%s-%s" % (chip, text)))
        after = rig.list_text(name)
        rig.check(after == before, "the panel still shows %r" % before, "it shows %r" % after)
        rig.check(rig.device(chip).line() == speed_before and rig.m.chip_settings(chip) == chip_before,
                  "the line is as it was: %s, %s" % (speed_before, chip_before),
                  "%s, %s" % (rig.device(chip).line(), rig.m.chip_settings(chip)))
        rig.exchange(chip, EXAMPLE, "then an exchange", numbers=False)
        rig.end(0)


def unplug(rig):
    for waiting in (False, True):
        rig.what = "unplug %s" % ("while Recibir waits" if waiting else "while idle")
        name = "unplug-waiting" if waiting else "unplug-idle"
        if not rig.start(name, "ftdi"):
            continue
        if waiting:
            rig.m.ftdi.set_reply(b"")
            before = rig.m.ftdi.requests
            rig.guest("press_recibir")
            rig.check(rig.wait(20, lambda: rig.m.ftdi.requests > before), "Recibir sent FE 18 and waits")
        rig.m.monitor.command("device_del", id="ftdi0")
        status, out = rig.guest("find_window 20 \"$main_window\" && echo box")
        rig.check("box" in out, "a message box is on screen")
        err = rig.stderr(name)
        rig.check(err.count("Error:") == 1 and "Se perdió la comunicación" in err
                  and "/dev/ttyUSB0" in err, "one message about the lost line, naming the device", err)
        rig.check("respondió" not in err and "Detalle" not in err,
                  "no system words left over from something else", err)
        status, out = rig.guest("[[ -z $(lock_files LCK..ttyUSB0) ]] && echo gone")
        rig.check("gone" in out, "the lock file is gone while the message waits")
        status, out = rig.guest("a=$(cpu_ticks); sleep 2; b=$(cpu_ticks); echo ticks $((b - a))")
        ticks = int(out.split("ticks")[-1]) if "ticks" in out else 999
        rig.check(ticks <= 5, "no processor time while the message waits (%d ticks in 2 s)" % ticks)
        status, out = rig.guest("answer_message 5; wait_exit 20; echo status ${status:-killed}")
        rig.check("status 1" in out, "exit status 1", out.strip())
        rig.replug()


def replug(rig):
    rig.what = "replug"
    if not rig.start("replug", "uart"):
        return
    rig.m.monitor.command("device_del", id="ftdi0")
    status, out = rig.guest("wait_for 20 bash -c '! [[ -e /dev/ttyUSB0 ]]' && echo gone")
    rig.check("gone" in out, "the adapter is gone from the guest")
    entries = rig.entries()
    rig.check("/dev/ttyUSB0" not in entries and "/dev/ttyS1" in entries,
              "the Com list has /dev/ttyS1 and no /dev/ttyUSB0", " | ".join(entries))
    rig.replug()
    entries = rig.entries()
    rig.check("/dev/ttyUSB0" in entries, "the adapter is back in the Com list when it opens",
              " | ".join(entries))
    status, out = rig.guest("choose_entry /dev/ttyUSB0 && echo chosen")
    rig.check("chosen" in out, "it can be chosen")
    rig.check(rig.list_text("Com") == "/dev/ttyUSB0", "the Com list shows /dev/ttyUSB0")
    rig.check(rig.messages("replug") == 0, "no message", rig.stderr("replug"))
    rig.exchange("ftdi", EXAMPLE, "an exchange over it")
    rig.end(0)


def listing_opens_nothing(rig):
    rig.what = "the Com list opens no device"
    status, out = rig.guest("watch_opens && echo watching")
    if not rig.check("watching" in out, "watching every /dev/ttyS* for opens", out.strip()):
        return
    if not rig.start("listing", "ftdi"):
        return
    entries = rig.entries()
    rig.check({"/dev/ttyS0", "/dev/ttyS1", "/dev/ttyUSB0"} <= set(entries),
              "the list has the two UARTs and the adapter", " | ".join(entries))
    rig.check(not {"/dev/ttyS2", "/dev/ttyS3"} & set(entries),
              "and not the serial core's places without a UART", " | ".join(entries))
    rig.end(0)
    status, out = rig.guest("sleep 0.5; opens_seen")
    rig.check(out.strip() == "", "no /dev/ttyS* was opened at start, listing or end", out.strip())
    # The watch itself sees an open, so its silence above means something.
    status, out = rig.guest("/usr/bin/python3 -c \"import os; os.close(os.open('/dev/ttyS1', "
                            "os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY))\"; "
                            "wait_for 5 opens_seen >/dev/null; opens_seen; stop $watcher_pid")
    rig.check("opened /dev/ttyS1" in out, "the watch sees an open of /dev/ttyS1", out.strip())


def mark_parity_left(rig):
    """A 16550 that another program left in mark parity (PARENB, PARODD, CMSPAR): even parity
    asked, from the query's open and from the panel, must run as even, not as space. QEMU's chip
    shows no mark or space in its trace, so termios tells, in the guest."""
    for how in ("query", "window"):
        rig.what = "even parity over mark parity left behind, %s" % how
        status, out = rig.guest("leave_mark_parity /dev/ttyS1")
        if not rig.check(status == 0 and out.split() == ["parenb", "parodd", "cmspar"],
                         "the line is left in mark parity", out.strip()):
            continue
        if how == "query":
            rig.m.uart.set_reply(EXAMPLE)
            status, out = rig.guest("start_query mark-parity /dev/ttyS1 --paridad par; wait_exit 60; "
                                    "echo \"status ${status:-killed}\"; cat \"$work/mark-parity.out\"")
            said = rig.stderr("mark-parity")
            rig.check("status 0" in out and said == "", "exit status 0 and no message", out.strip() + said)
            rig.check("Bytes: 41 42" in out, "the reply 41 42", out.strip())
            continue
        if not rig.start("mark-parity", "uart"):
            continue
        if rig.option("uart", "Paridad", "Paridad Par"):
            status, out = rig.guest("parity_flags /dev/ttyS1")
            rig.check(out.split() == ["parenb", "-parodd", "-cmspar"], "termios holds even parity",
                      out.strip())
            rig.reaches("uart", {"parity": "E"})
            rig.exchange("uart", EXAMPLE, "then an exchange", numbers=False)
        rig.end(0)


def rts_under_flow_control(rig):
    """RTS while the query holds the 16550, without flow control and with RTS/CTS. QEMU's 16550
    reads CTS low, so under RTS/CTS the request waits in the driver: the device, which would
    answer, never hears it, and the query ends without a reply."""
    rows = (("ninguno", b"", False, []),
            ("rts-cts", EXAMPLE, True, ["2 bytes escritos no salieron"]))
    for flow, reply, rts, words in rows:
        rig.what = "RTS with --flujo %s, uart" % flow
        name = "rts-" + flow
        # A silent device keeps the query, and the port, open for the whole wait.
        rig.m.uart.set_reply(reply)
        status, out = rig.guest("start_query %s /dev/ttyS1 --flujo %s --espera 3000; "
                                "lines_while_running 1; wait_exit 60; echo \"status ${status:-killed}\""
                                % (name, flow))
        read = [line for line in out.splitlines() if line.startswith("lines: ")]
        lines = read[-1] if read else out.strip()
        rig.check(("RTS" in lines) == rts and "DTR" in lines,
                  "RTS is %s while the program holds the line" % ("up" if rts else "down"), lines)
        said = rig.stderr(name)
        rig.check("status 3" in out and "no tuvo respuesta" in said and all(w in said for w in words),
                  "no reply within --espera, exit status 3%s" % "".join(", " + w for w in words),
                  out.strip() + said)
    rig.m.uart.set_reply(EXAMPLE)


ALL = [worked_example, every_byte, every_option, refusals, mark_parity_left, rts_under_flow_control, unplug,
       replug, listing_opens_nothing]
