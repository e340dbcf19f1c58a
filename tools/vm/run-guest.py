#!/usr/bin/python3
"""The test guest in QEMU, as one CTest test of the driver suites.

Boots the guest, serves its requests until it powers off, then reports each
suite's result (it passes when the suite exited with 0 and ran tests) and
how the run went; exits with 0 when every suite passed.

The guest's root is this machine's root, read-only over virtio-9p (the
initramfs puts an overlay with a memory upper layer on it); a second,
writable share carries the guest's results out and its requests in.
Hardware: ttyS0 the console (to a file), ttyS1 and ttyS2 joined as a null
modem, an xHCI controller with a USB serial adapter (an FTDI chip) whose
line is joined to ttyS3 through a relay here, and a QMP socket through
which the guest's requests to pull and plug back the adapter are carried
out. While the adapter is out, the relay drops what ttyS3 sends, as a line
into an adapter without power loses it (QEMU would keep it for the next
adapter, and stall ttyS3 once its socket is full).

KVM is tried first with a short boot deadline (a nested KVM may hang a
stock kernel in its decompressor), then TCG. QEMU ends with this program,
and this program with the test run that started it.
"""

import argparse
import ctypes
import grp
import json
import os
import pwd
import re
import select
import shlex
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

USB_DEVICE = {"driver": "usb-serial", "id": "adapter", "bus": "xhci.0", "chardev": "adapter-line"}


def log(text):
    print("vm: " + text, flush=True)


def connect(path, deadline):
    while True:
        s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        try:
            s.connect(path)
            return s
        except OSError:
            s.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


class Qmp:
    """The machine's QMP socket: commands, and the events that come between."""

    def __init__(self, path, deadline):
        self.sock = connect(path, deadline)
        self.sock.settimeout(30)
        self.buffer = b""
        self.events = []
        self.read()  # the greeting
        self.command("qmp_capabilities")

    def read(self):
        while b"\n" not in self.buffer:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise OSError("QMP closed")
            self.buffer += chunk
        line, self.buffer = self.buffer.split(b"\n", 1)
        return json.loads(line)

    def command(self, name, **arguments):
        message = {"execute": name}
        if arguments:
            message["arguments"] = arguments
        self.sock.sendall(json.dumps(message).encode() + b"\n")
        while True:
            reply = self.read()
            if "event" in reply:
                self.events.append(reply)
                continue
            if "error" in reply:
                raise RuntimeError("%s: %s" % (name, reply["error"].get("desc", reply["error"])))
            return reply.get("return")

    def wait_event(self, name, device, timeout):
        end = time.monotonic() + timeout
        while True:
            for event in self.events:
                if event["event"] == name and event.get("data", {}).get("device") == device:
                    self.events.remove(event)
                    return True
            if time.monotonic() > end:
                return False
            self.events.append(self.read())


# The machines started and not yet stopped, for the clean-up at exit.
RUNNING = []


def end_with_parent():
    """In the child before it runs QEMU: SIGKILL when this runner dies."""
    libc = ctypes.CDLL(None, use_errno=True)
    PR_SET_PDEATHSIG = 1
    libc.prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def stop_on_signal(number, _frame):
    raise SystemExit("vm: stopped by signal %d" % number)


class Relay(threading.Thread):
    """Joins the adapter's line to ttyS3; drops ttyS3's bytes while unplugged."""

    def __init__(self, adapter_path, far_path, deadline):
        super().__init__(daemon=True)
        self.adapter_path = adapter_path
        self.far_path = far_path
        self.deadline = deadline
        self.plugged = threading.Event()
        self.plugged.set()
        self.dropped = 0

    def run(self):
        try:
            adapter = connect(self.adapter_path, self.deadline)
            far = connect(self.far_path, self.deadline)
        except OSError:
            return  # QEMU ended first; the boot reports it
        while True:
            ready, _, _ = select.select([adapter, far], [], [])
            for source in ready:
                data = source.recv(65536)
                if not data:
                    return
                if source is adapter:
                    far.sendall(data)
                elif self.plugged.is_set():
                    adapter.sendall(data)
                else:
                    self.dropped += len(data)


class Guest:
    def __init__(self, args, accel):
        self.args = args
        self.accel = accel
        work = args.work
        self.console = os.path.join(work, "console-%s.log" % accel)
        self.qmp_path = os.path.join(work, "qmp.sock")
        for name in ("qmp.sock", "null-modem.sock", "adapter.sock", "adapter-far.sock"):
            try:
                os.unlink(os.path.join(work, name))
            except FileNotFoundError:
                pass
        null_modem = os.path.join(work, "null-modem.sock")
        adapter = os.path.join(work, "adapter.sock")
        adapter_far = os.path.join(work, "adapter-far.sock")
        append = " ".join([
            "console=ttyS0", "panic=-1", "quiet", "loglevel=4",
            # Four placeholder ports beyond the four real ones, as a PC's
            # kernel often registers them.
            "8250.nr_uarts=8",
            "ranvel.script=" + args.script,
        ])
        accel_option = "kvm" if accel == "kvm" else "tcg,thread=multi"
        self.command = [
            args.qemu, "-accel", accel_option, "-m", str(args.memory), "-smp", str(args.cpus),
            "-nodefaults", "-no-reboot", "-display", "none", "-vga", "none",
            "-kernel", args.kernel, "-initrd", args.initrd, "-append", append,
            "-chardev", "file,id=console,path=" + self.console,
            "-device", "isa-serial,chardev=console,index=0",
            # ttyS1 and ttyS2: one socket, listening and connecting, so that
            # what one UART sends the other receives. Each UART has its own
            # interrupt line.
            "-chardev", "socket,id=null-a,path=%s,server=on,wait=off" % null_modem,
            "-device", "isa-serial,chardev=null-a,index=1,irq=3",
            "-chardev", "socket,id=null-b,path=%s" % null_modem,
            "-device", "isa-serial,chardev=null-b,index=2,irq=5",
            # The USB adapter's line and ttyS3, joined by the relay.
            "-chardev", "socket,id=adapter-line,path=%s,server=on,wait=off" % adapter,
            "-chardev", "socket,id=adapter-far,path=%s,server=on,wait=off" % adapter_far,
            "-device", "isa-serial,chardev=adapter-far,index=3,irq=7",
            "-device", "qemu-xhci,id=xhci",
            "-device", ",".join("%s=%s" % (k, v) if k != "driver" else v
                                for k, v in USB_DEVICE.items()),
            "-fsdev", "local,id=hostroot,path=/,security_model=none,readonly=on,multidevs=remap",
            "-device", "virtio-9p-pci,fsdev=hostroot,mount_tag=hostroot",
            "-fsdev", "local,id=results,path=%s,security_model=none,multidevs=remap" % args.results,
            "-device", "virtio-9p-pci,fsdev=results,mount_tag=results",
            "-qmp", "unix:%s,server=on,wait=off" % self.qmp_path,
        ]
        self.messages = os.path.join(work, "qemu-%s.log" % accel)
        self.started = time.monotonic()
        with open(self.messages, "w") as out:
            self.process = subprocess.Popen(self.command, stdin=subprocess.DEVNULL, stdout=out,
                                            stderr=subprocess.STDOUT, start_new_session=True,
                                            preexec_fn=end_with_parent)
        RUNNING.append(self)
        self.qmp = None
        self.relay = Relay(adapter, adapter_far, self.started + 30)
        self.relay.start()

    def running(self):
        return self.process.poll() is None

    def output(self):
        try:
            with open(self.messages, errors="replace") as f:
                return f.read()
        except OSError:
            return ""

    def stop(self):
        if self in RUNNING:
            RUNNING.remove(self)
        if self.running():
            os.killpg(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.killpg(self.process.pid, signal.SIGKILL)
                self.process.wait()

    def console_tail(self, lines=40):
        try:
            with open(self.console, errors="replace") as f:
                return "".join(f.readlines()[-lines:])
        except OSError:
            return "(no console output)"

    def serve(self, request):
        """Carries out one request of the guest; the reply text."""
        if self.qmp is None:
            self.qmp = Qmp(self.qmp_path, time.monotonic() + 10)
        if request == "unplug":
            self.relay.plugged.clear()
            self.qmp.command("device_del", id=USB_DEVICE["id"])
            if not self.qmp.wait_event("DEVICE_DELETED", USB_DEVICE["id"], 30):
                return "error: the adapter was not removed within 30 s"
            return "ok"
        if request == "plug":
            self.qmp.command("device_add", **USB_DEVICE)
            self.relay.plugged.set()
            return "ok"
        return "error: unknown request " + request


def prepare_results(args):
    if os.path.exists(args.results):
        shutil.rmtree(args.results)
    os.makedirs(os.path.join(args.results, "control"))
    with open(os.path.join(args.results, "job.env"), "w") as f:
        for key, value in args.env:
            f.write("%s=%s\n" % (key, shlex.quote(value)))


def boot(args, accel, deadline):
    """Starts the guest and waits until its script runs; the guest, or None."""
    prepare_results(args)
    guest = Guest(args, accel)
    booted = os.path.join(args.results, "booted")
    end = guest.started + deadline
    while time.monotonic() < end:
        if os.path.exists(booted):
            log("%s: the guest's script started %.1f s after QEMU did"
                % (accel.upper(), time.monotonic() - guest.started))
            return guest
        if not guest.running():
            log("%s: QEMU ended before the guest booted (exit %s):\n%s%s"
                % (accel.upper(), guest.process.returncode, guest.output(), guest.console_tail()))
            return None
        time.sleep(0.05)
    log("%s: the guest did not boot within %d s" % (accel.upper(), deadline))
    guest.stop()
    return None


def serve(args, guest):
    """Serves the guest until it powers off; True when it wrote "done"."""
    control = os.path.join(args.results, "control")
    end = guest.started + args.deadline
    parent = os.getppid()
    while guest.running():
        if os.getppid() != parent:
            log("the test run that started the guest has ended; guest stopped")
            guest.stop()
            return False
        if time.monotonic() > end:
            log("the guest did not finish within %d s; stopped. Console:\n%s"
                % (args.deadline, guest.console_tail()))
            guest.stop()
            return False
        for name in sorted(os.listdir(control)):
            if not name.endswith(".request"):
                continue
            path = os.path.join(control, name)
            with open(path) as f:
                request = f.read().strip()
            try:
                reply = guest.serve(request)
            except (OSError, RuntimeError, ValueError) as error:
                reply = "error: %s" % error
            log("guest asked to %s the USB adapter: %s" % (request, reply))
            done = path[: -len(".request")] + ".done"
            with open(done + ".tmp", "w") as f:
                f.write(reply + "\n")
            os.rename(done + ".tmp", done)
            os.unlink(path)
        time.sleep(0.05)
    elapsed = time.monotonic() - guest.started
    if not os.path.exists(os.path.join(args.results, "done")):
        log("the guest stopped after %.0f s without finishing its script (QEMU exit %s). "
            "Console:\n%s%s" % (elapsed, guest.process.returncode, guest.output(),
                                guest.console_tail()))
        return False
    log("the guest powered off %.0f s after QEMU started" % elapsed)
    guest.powered_off = elapsed
    return True


def kvm_problem():
    """Why KVM cannot be used here, with how to allow it; None when it can."""
    if not os.path.exists("/dev/kvm"):
        return ("/dev/kvm is missing: the CPU's virtualisation is off in the firmware, the kvm "
                "module is not loaded (modprobe kvm_intel or kvm_amd), or this is a virtual "
                "machine without nested virtualisation")
    if os.access("/dev/kvm", os.R_OK | os.W_OK):
        return None
    user = pwd.getpwuid(os.getuid()).pw_name
    try:
        group = grp.getgrgid(os.stat("/dev/kvm").st_gid).gr_name
    except KeyError:
        group = str(os.stat("/dev/kvm").st_gid)
    if group not in (grp.getgrgid(g).gr_name for g in os.getgroups()):
        return ("user %s is not in group %s, which may use /dev/kvm: "
                "sudo usermod -aG %s %s, then log in again" % (user, group, group, user))
    return "/dev/kvm does not let user %s read and write it" % user


def read(path, default=""):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return default


# GoogleTest's "[  PASSED  ] N tests." or Qt Test's "Totals: N passed, ...".
PASSED_LINE = re.compile(r"^(\[  PASSED  \] ([0-9]+) tests?\..*|Totals: ([0-9]+) passed.*)$", re.M)


def suite_passed(args, suite):
    """Says how one suite went; True when it passed and ran tests."""
    rc = read(os.path.join(args.results, suite + ".rc"), "none").strip()
    text = read(os.path.join(args.results, suite + ".log"))
    found = PASSED_LINE.findall(text)
    if rc == "none":
        print("FAILED: the guest gave no result for %s" % suite)
        return False
    if rc != "0" or not found:
        why = ("ran no test" if rc == "0" else
               "exited with %s%s" % (rc, ", time limit" if rc in ("124", "137") else ""))
        print("FAILED: %s %s. Its log:\n%s" % (suite, why, text))
        return False
    print("%s: %s" % (suite, found[-1][0]))
    # Rows that hold on one kind of device only say so.
    lines = text.splitlines()
    for i, line in enumerate(lines[:-1]):
        if line.endswith(": Skipped"):
            print("  skipped: %s: %s" % (suite, lines[i + 1]))
    return True


def summary(args, guest, problem):
    """How the run went: the accelerator, the power-off, the CPU after a pull."""
    accel = guest.accel if guest else None
    lines = ["guest under %s" % (accel.upper() if accel else
                                 "no accelerator: the guest did not boot")]
    if getattr(guest, "powered_off", None):
        lines[0] += ", powered off %.0f s after QEMU started" % guest.powered_off
    if problem:
        lines.append("KVM cannot be used: " + problem)
    elif accel == "tcg":
        lines.append("KVM was tried first and did not boot the guest in time (a nested KVM "
                     "can hang a stock kernel); see the vm.guest test's output")
    for name in sorted(os.listdir(args.results)):
        if name.endswith(".log"):
            lines += [re.sub(r"^.*\(\) ", "", line)
                      for line in read(os.path.join(args.results, name)).splitlines()
                      if "CPU in the 5 s" in line]
    with open(os.path.join(args.work, "summary.txt"), "w") as f:
        f.write("\n".join(lines) + "\n")
    print("\n".join(lines))


def run(args):
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    args.work = os.path.abspath(args.work)
    args.results = os.path.join(args.work, "results")
    os.makedirs(args.work, exist_ok=True)
    suites = os.environ.get("RANVEL_VM_SUITES")
    if suites:
        args.env = [e for e in args.env if e[0] != "SUITES"] + [["SUITES", suites]]
    suites = dict(args.env).get("SUITES", "").split()
    problem = kvm_problem()
    accels = [("tcg", args.boot_deadline)]
    if problem is None:
        accels.insert(0, ("kvm", args.kvm_boot_deadline))
    else:
        log("KVM cannot be used, the guest runs under TCG, QEMU's slower emulator: " + problem)
    guest = None
    served = False
    try:
        for accel, deadline in accels:
            guest = boot(args, accel, deadline)
            if guest:
                break
            if accel == "kvm":
                log("falling back to TCG")
        if guest:
            served = serve(args, guest)
    finally:
        for running in list(RUNNING):
            running.stop()
    passed = served and all([suite_passed(args, suite) for suite in suites])
    summary(args, guest, problem)
    if not served:
        print("FAILED: the guest did not run its script to the end")
    return 0 if passed else 1


def main():
    parser = argparse.ArgumentParser(description="The test guest in QEMU.")
    parser.add_argument("--qemu", default="qemu-system-x86_64")
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initrd", required=True)
    parser.add_argument("--script", required=True, help="the guest's script, a path on this root")
    parser.add_argument("--work", required=True, help="a folder for sockets and logs")
    parser.add_argument("--env", action="append", default=[], type=lambda s: s.split("=", 1),
                        help="KEY=VALUE for the guest script's job.env; SUITES names the suites")
    parser.add_argument("--memory", type=int, default=1536)
    parser.add_argument("--cpus", type=int, default=2)
    parser.add_argument("--kvm-boot-deadline", type=float, default=10)
    parser.add_argument("--boot-deadline", type=float, default=300)
    parser.add_argument("--deadline", type=float, default=1500,
                        help="seconds from QEMU's start to the guest's power-off")
    args = parser.parse_args()
    if " " in args.script:
        print("the guest script's path must not hold spaces: " + args.script)
        return 1
    return run(args)


if __name__ == "__main__":
    sys.exit(main())
