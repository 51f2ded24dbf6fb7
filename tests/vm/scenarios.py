"""The rig's scenarios, in the order they run. Each takes the Rig and reports PASS and FAIL lines;
each leaves the adapter plugged in and the program ended for the next one."""

CHIPS = ("ftdi", "uart")


def worked_example(rig):
    for chip in CHIPS:
        rig.what = "worked example, %s" % chip
        if not rig.start("example-" + chip, chip):
            continue
        rig.exchange(chip, b"\x41\x42", "41 42")
        rig.end(0)


ALL = [worked_example]
