"""The virtual machine of the serial rig: QEMU with Debian's kernel, an FT232 on xHCI and a
16550, each wired to a host pseudo-terminal that the test plays as the device, a shell in the
guest over a virtio serial port, and QEMU's monitor (QMP) for unplugging the adapter."""

import json
import os
import re
import select
import socket
import subprocess
import termios
import threading
import time
import tty

REQUEST = b"\xfe\x18"


class Device:
    """The device at the far end of one of the guest's serial ports: the host side of a
    pseudo-terminal whose slave QEMU uses as the chip's line. It answers each request FE 18
    with its reply and keeps every byte it received."""

    def __init__(self, name):
        self.name = name
        self.master, self.slave = os.openpty()
        tty.setraw(self.slave)
        self.path = os.ttyname(self.slave)
        self.lock = threading.Lock()
        self.received = bytearray()
        self.unanswered = bytearray()
        self.requests = 0
        self.reply = b"\x41\x42"

    def set_reply(self, reply):
        with self.lock:
            self.reply = bytes(reply)

    def clear(self):
        with self.lock:
            self.received.clear()
            self.unanswered.clear()
            self.requests = 0

    def take(self, data):
        with self.lock:
            self.received += data
            self.unanswered += data
            while True:
                at = self.unanswered.find(REQUEST)
                if at < 0:
                    break
                del self.unanswered[: at + len(REQUEST)]
                self.requests += 1
                if self.reply:
                    os.write(self.master, self.reply)

    def line(self):
        """Speed in bit/s and stop bits as QEMU set them on the host's end of the line."""
        attributes = termios.tcgetattr(self.slave)
        speed = attributes[5]
        speeds = {getattr(termios, n): int(n[1:]) for n in dir(termios) if re.fullmatch(r"B\d+", n)}
        return speeds.get(speed, -1), 2 if attributes[2] & termios.CSTOPB else 1


class Devices(threading.Thread):
    """Plays every device at once, in one thread."""

    def __init__(self, devices):
        super().__init__(daemon=True)
        self.devices = {d.master: d for d in devices}
        self.running = True

    def run(self):
        while self.running:
            ready, _, _ = select.select(list(self.devices), [], [], 0.1)
            for fd in ready:
                try:
                    data = os.read(fd, 4096)
                except OSError:
                    continue
                if data:
                    self.devices[fd].take(data)


class Shell:
    """A bash in the guest, read from and written to over the virtio serial port."""

    def __init__(self, path, deadline, machine_gone):
        self.socket = None
        while True:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                self.socket = s
                break
            except OSError:
                if time.monotonic() > deadline or machine_gone():
                    raise
                time.sleep(0.1)
        self.buffer = b""
        self.count = 0

    def run(self, script, timeout=120):
        """Runs script in the guest's shell; gives its status and its output."""
        self.count += 1
        marker = "__rig_done_%d__" % self.count
        self.socket.sendall(("{\n%s\n} </dev/null 2>&1\nprintf '\\n%s %%d\\n' $?\n" % (script, marker)).encode())
        pattern = re.compile(rb"\n" + marker.encode() + rb" (\d+)\n")
        deadline = time.monotonic() + timeout
        while True:
            found = pattern.search(self.buffer)
            if found:
                output = self.buffer[: found.start()]
                self.buffer = self.buffer[found.end():]
                return int(found.group(1)), output.decode("utf-8", "replace")
            left = deadline - time.monotonic()
            if left <= 0:
                raise TimeoutError("the guest did not finish within %d s: %s" % (timeout, script))
            ready, _, _ = select.select([self.socket], [], [], left)
            if ready:
                data = self.socket.recv(65536)
                if not data:
                    raise ConnectionError("the guest's shell ended")
                self.buffer += data


class Monitor:
    """QEMU's machine protocol, for unplugging and plugging the adapter."""

    def __init__(self, path, deadline, machine_gone):
        while True:
            try:
                self.socket = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                self.socket.connect(path)
                break
            except OSError:
                if time.monotonic() > deadline or machine_gone():
                    raise
                time.sleep(0.1)
        self.reader = self.socket.makefile("rb")
        json.loads(self.reader.readline())
        self.command("qmp_capabilities")

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.socket.sendall(json.dumps(message).encode() + b"\n")
        while True:
            answer = json.loads(self.reader.readline())
            if "return" in answer:
                return answer["return"]
            if "error" in answer:
                raise RuntimeError("%s: %s" % (name, answer["error"].get("desc")))


class Machine:
    """One boot of the guest, for every scenario."""

    def __init__(self, kernel, initramfs, work, shares, writable, cpus=2):
        self.work = work
        self.ftdi = Device("ftdi")
        self.uart = Device("uart")
        self.devices = Devices([self.ftdi, self.uart])
        self.devices.start()
        self.trace = os.path.join(work, "qemu-trace.log")
        agent = os.path.join(work, "agent.sock")
        qmp = os.path.join(work, "qmp.sock")
        append = ["console=ttyS0", "panic=-1", "quiet", "loglevel=4"]
        command = [
            "qemu-system-x86_64", "-machine", "q35", "-accel", "tcg,thread=multi", "-cpu", "max",
            "-smp", str(cpus), "-m", "1024", "-nodefaults", "-display", "none", "-no-reboot",
            "-kernel", os.path.join(kernel, "vmlinuz"), "-initrd", initramfs,
            "-chardev", "file,id=console,path=%s" % os.path.join(work, "guest-console.log"),
            "-device", "isa-serial,chardev=console,index=0",
            "-chardev", "serial,id=uart,path=%s" % self.uart.path,
            "-device", "isa-serial,chardev=uart,index=1",
            "-device", "qemu-xhci,id=xhci",
            "-chardev", "serial,id=ftdi,path=%s" % self.ftdi.path,
            "-device", "usb-serial,bus=xhci.0,chardev=ftdi,id=ftdi0,always-plugged=on",
            "-device", "virtio-serial-pci",
            "-chardev", "socket,id=agent,path=%s,server=on,wait=off" % agent,
            "-device", "virtserialport,chardev=agent,name=agent",
            "-qmp", "unix:%s,server=on,wait=off" % qmp,
            "-trace", "usb_serial_set_*", "-trace", "serial_update_parameters", "-D", self.trace,
        ]
        for tag, path in [("usr", "/usr"), ("etc", "/etc"), ("var", "/var")]:
            command += ["-virtfs", "local,path=%s,mount_tag=%s,security_model=none,readonly=on" % (path, tag)]
        for i, path in enumerate(shares):
            command += ["-virtfs", "local,path=%s,mount_tag=r%d,security_model=none,readonly=on" % (path, i)]
            append.append("rshare=r%d:%s" % (i, path))
        for i, path in enumerate(writable):
            command += ["-virtfs", "local,path=%s,mount_tag=w%d,security_model=none" % (path, i)]
            append.append("wshare=w%d:%s" % (i, path))
        command += ["-append", " ".join(append)]
        self.log = open(os.path.join(work, "qemu.log"), "wb")
        self.process = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=self.log,
                                        stderr=subprocess.STDOUT)
        self.shell = None
        self.monitor = None

    def connect(self, seconds):
        deadline = time.monotonic() + seconds
        gone = lambda: self.process.poll() is not None  # noqa: E731
        self.monitor = Monitor(os.path.join(self.work, "qmp.sock"), deadline, gone)
        self.shell = Shell(os.path.join(self.work, "agent.sock"), deadline, gone)
        status, output = self.shell.run("echo ready", timeout=max(1, deadline - time.monotonic()))
        return status == 0 and "ready" in output

    def chip_settings(self, chip):
        """What QEMU's chip was told last, from QEMU's trace: (data bits, parity letter, stop
        bits), or None before the guest set it."""
        with open(self.trace, errors="replace") as f:
            text = f.read()
        if chip == "ftdi":
            found = re.findall(r"usb_serial_set_data dev \S+ parity (\S), data bits (\d+), stop bits (\d+)", text)
        else:
            found = re.findall(r"serial_update_parameters baudrate=\d+ parity='(.)' data=(\d+) stop=(\d+)", text)
        if not found:
            return None
        parity, data, stop = found[-1]
        return int(data), parity, int(stop)

    def trace_size(self):
        return os.path.getsize(self.trace) if os.path.exists(self.trace) else 0

    def trace_since(self, offset):
        with open(self.trace, errors="replace") as f:
            f.seek(offset)
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            try:
                if self.monitor:
                    self.monitor.command("quit")
            except Exception:
                pass
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.devices.running = False
        self.log.close()
