#!/usr/bin/python3
"""The test guest in QEMU, as CTest's fixture of the driver tests.

  start   boots the guest (in a runner that stays in the background and
          serves it until it powers off); ends once the guest's script runs
  result  waits for one suite's result from the guest and reports it
  stop    waits for the guest to power off (stops it after a grace period)
          and reports how the run went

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
stock kernel in its decompressor), then TCG. Each command's exit status is 0
when its part went well, 1 otherwise, with the reason.
"""

import argparse
import ctypes
import grp
import pwd
import re
import json
import os
import shlex
import shutil
import signal
import select
import socket
import subprocess
import sys
import threading
import time

USB_DEVICE = {"driver": "usb-serial", "id": "adapter", "bus": "xhci.0", "chardev": "adapter-line"}


def log(text):
    print("vm: " + text, flush=True)


class Qmp:
    """The machine's QMP socket: commands, and the events that come between."""

    def __init__(self, path, deadline):
        self.sock = None
        while self.sock is None:
            try:
                s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                s.connect(path)
                self.sock = s
            except OSError:
                if time.monotonic() > deadline:
                    raise
                time.sleep(0.1)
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


def connect(path, deadline):
    while True:
        try:
            s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            s.connect(path)
            return s
        except OSError:
            s.close()
            if time.monotonic() > deadline:
                raise
            time.sleep(0.05)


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


def exists(path):
    return os.path.exists(path)


def prepare_results(args):
    if exists(args.results):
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
        if exists(booted):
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


def run(args, guest):
    """Serves the guest until it powers off; True when it wrote "done"."""
    control = os.path.join(args.results, "control")
    end = guest.started + args.deadline
    while guest.running():
        if args.watch_pid and not alive(args.watch_pid):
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
    if not exists(os.path.join(args.results, "done")):
        log("the guest stopped after %.0f s without finishing its script (QEMU exit %s). "
            "Console:\n%s%s" % (elapsed, guest.process.returncode, guest.output(),
                                guest.console_tail()))
        return False
    log("the guest powered off %.0f s after QEMU started" % elapsed)
    return True


def alive(pid):
    try:
        os.kill(pid, 0)
        return True
    except ProcessLookupError:
        return False
    except PermissionError:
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


def paths(work):
    return {
        "results": os.path.join(work, "results"),
        "runner_log": os.path.join(work, "runner.log"),
        "runner_pid": os.path.join(work, "runner.pid"),
        "runner_rc": os.path.join(work, "runner.rc"),
        "accelerator": os.path.join(work, "accelerator"),
        "summary": os.path.join(work, "summary.txt"),
    }


def runner_pid(work):
    """The runner of this work folder while it runs (a number in the pid
    file may since belong to another process); None otherwise."""
    try:
        with open(paths(work)["runner_pid"]) as f:
            pid = int(f.read())
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            command = f.read().split(b"\0")
    except (OSError, ValueError):
        return None
    if b"serve" in command and os.path.abspath(work).encode() in command:
        return pid
    return None


def runner_running(pid):
    return pid is not None and alive(pid) and os.path.exists("/proc/%d/cmdline" % pid)


def read(path, default=""):
    try:
        with open(path, errors="replace") as f:
            return f.read()
    except OSError:
        return default


def serve(args):
    """The runner: boots the guest, serves it until it powers off."""
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(number, stop_on_signal)
    args.results = paths(args.work)["results"]
    status = 1
    try:
        status = boot_and_run(args)
    finally:
        for guest in list(RUNNING):
            guest.stop()
        with open(paths(args.work)["runner_rc"], "w") as f:
            f.write("%d\n" % status)
    return status


def boot_and_run(args):
    accels = []
    problem = kvm_problem()
    if problem is None:
        accels.append(("kvm", args.kvm_boot_deadline))
    else:
        log("KVM cannot be used: " + problem)
    accels.append(("tcg", args.boot_deadline))

    guest = None
    for accel, deadline in accels:
        guest = boot(args, accel, deadline)
        if guest:
            break
        if accel == "kvm":
            log("falling back to TCG")
    if guest is None:
        log("FAILED: the guest could not boot")
        return 1
    with open(paths(args.work)["accelerator"], "w") as f:
        f.write(guest.accel + "\n")
    return 0 if run(args, guest) else 1


def start(args):
    """Starts the runner and returns once the guest's script runs."""
    if " " in args.script:
        print("the guest script's path must not hold spaces: " + args.script)
        return 1
    args.work = os.path.abspath(args.work)
    os.makedirs(args.work, exist_ok=True)
    files = paths(args.work)
    old = runner_pid(args.work)
    if old:
        # A guest left from a run that was cut short: its QEMU would hold
        # this run's sockets and results.
        os.kill(old, signal.SIGTERM)
        end = time.monotonic() + 30
        while runner_running(old) and time.monotonic() < end:
            time.sleep(0.1)
    # Nothing of an earlier run may stand for this one's results.
    for name in ("runner_pid", "runner_rc", "accelerator", "summary"):
        if os.path.exists(files[name]):
            os.unlink(files[name])
    if os.path.exists(files["results"]):
        shutil.rmtree(files["results"])
    suites = os.environ.get("RANVEL_VM_SUITES")
    if suites:
        args.env = [e for e in args.env if e[0] != "SUITES"] + [["SUITES", suites]]
    command = [sys.executable, os.path.abspath(__file__), "serve",
               "--watch-pid", str(os.getppid())]
    for key in ("qemu", "kernel", "initrd", "script", "work", "memory", "cpus",
                "kvm_boot_deadline", "boot_deadline", "deadline"):
        command += ["--" + key.replace("_", "-"), str(getattr(args, key))]
    for key, value in args.env:
        command += ["--env", "%s=%s" % (key, value)]
    problem = kvm_problem()
    print("KVM: " + ("usable" if problem is None else "cannot be used, the guest runs under "
                     "TCG, QEMU's slower emulator: " + problem))
    started = time.monotonic()
    with open(files["runner_log"], "w") as out:
        runner = subprocess.Popen(command, stdin=subprocess.DEVNULL, stdout=out,
                                  stderr=subprocess.STDOUT)
    with open(files["runner_pid"], "w") as f:
        f.write("%d\n" % runner.pid)
    end = started + args.kvm_boot_deadline + args.boot_deadline + 30
    while time.monotonic() < end:
        if os.path.exists(files["accelerator"]):
            print("guest booted under %s in %.0f s; its log: %s"
                  % (read(files["accelerator"]).strip().upper(), time.monotonic() - started,
                     files["runner_log"]))
            return 0
        if runner.poll() is not None:
            break
        time.sleep(0.1)
    if runner.poll() is None:
        runner.terminate()
        runner.wait()
    print("the guest did not boot:\n" + read(files["runner_log"]))
    return 1


# GoogleTest's "[  PASSED  ] N tests." or Qt Test's "Totals: N passed, ...".
PASSED_LINE = re.compile(r"^(\[  PASSED  \] ([0-9]+) tests?\..*|Totals: ([0-9]+) passed.*)$", re.M)


def result(args):
    """One suite's result: passes when the suite passed and ran tests."""
    files = paths(args.work)
    log_path = os.path.join(files["results"], args.suite + ".log")
    rc_path = os.path.join(files["results"], args.suite + ".rc")
    pid = runner_pid(args.work)
    while not os.path.exists(rc_path) and runner_running(pid):
        time.sleep(0.2)
    rc = read(rc_path, "none").strip()
    log_text = read(log_path)
    if rc == "none":
        print("FAILED: the guest gave no result for %s. The runner's log:\n%s"
              % (args.suite, read(files["runner_log"])))
        return 1
    found = PASSED_LINE.findall(log_text)
    ran = int(found[-1][1] or found[-1][2]) if found else 0
    if rc == "0" and ran == 0:
        print("FAILED: %s exited with 0 but ran no test. Its log:\n%s" % (args.suite, log_text))
        return 1
    if rc != "0":
        limit = ", time limit" if rc in ("124", "137") else ""
        print("FAILED: %s exited with %s%s. Its log:\n%s" % (args.suite, rc, limit, log_text))
        return 1
    print("%s: %s" % (args.suite, found[-1][0]))
    # Rows that hold on one kind of device only say so.
    lines = log_text.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            print("  skipped: " + lines[i + 1])
    for line in lines:
        if "CPU in the 5 s" in line:
            print("  " + re.sub(r"^.*\(\) ", "", line))
    return 0


def stop(args):
    """Waits for the guest to end, then reports the run."""
    files = paths(args.work)
    pid = runner_pid(args.work)
    end = time.monotonic() + args.grace
    while runner_running(pid) and time.monotonic() < end:
        time.sleep(0.2)
    if runner_running(pid):
        print("the guest was still running %d s after the last suite; stopped" % args.grace)
        os.kill(pid, signal.SIGTERM)
        while runner_running(pid) and time.monotonic() < end + 20:
            time.sleep(0.2)
    rc = read(files["runner_rc"], "none").strip()
    runner_log = read(files["runner_log"])
    accel = read(files["accelerator"]).strip() or "no accelerator: the guest did not boot"
    powered_off = re.search(r"powered off ([0-9]+) s after", runner_log)
    summary = "guest under %s%s" % (accel.upper() if accel in ("kvm", "tcg") else accel,
                                    ", powered off %s s after QEMU started" % powered_off.group(1)
                                    if powered_off else "")
    problem = re.search(r"^vm: KVM cannot be used: (.*)$", runner_log, re.M)
    if problem:
        summary += "\nKVM cannot be used: " + problem.group(1)
    elif accel == "tcg":
        summary += ("\nKVM was tried first and did not boot the guest in time (a nested KVM can "
                    "hang a stock kernel); see " + files["runner_log"])
    # The window suite's figure of the CPU after a pull, beside the lane's.
    logs = sorted(os.listdir(files["results"])) if os.path.isdir(files["results"]) else []
    for name in (n for n in logs if n.endswith(".log")):
        for line in read(os.path.join(files["results"], name)).splitlines():
            if "CPU in the 5 s" in line:
                summary += "\n" + re.sub(r"^.*\(\) ", "", line)
    with open(files["summary"], "w") as f:
        f.write(summary + "\n")
    print(summary)
    if rc != "0":
        print("FAILED: the guest did not run its script to the end. The runner's log:\n"
              + runner_log)
        return 1
    return 0


def main():
    parser = argparse.ArgumentParser(description="The test guest in QEMU.")
    commands = parser.add_subparsers(dest="command", required=True)
    for name in ("start", "serve"):
        sub = commands.add_parser(name)
        sub.add_argument("--qemu", default="qemu-system-x86_64")
        sub.add_argument("--kernel", required=True)
        sub.add_argument("--initrd", required=True)
        sub.add_argument("--script", required=True, help="the guest's script, a path on this root")
        sub.add_argument("--work", required=True, help="a folder for sockets and logs")
        sub.add_argument("--env", action="append", default=[], type=lambda s: s.split("=", 1),
                         help="KEY=VALUE for the guest script's job.env")
        sub.add_argument("--memory", type=int, default=1536)
        sub.add_argument("--cpus", type=int, default=2)
        sub.add_argument("--kvm-boot-deadline", type=float, default=10)
        sub.add_argument("--boot-deadline", type=float, default=300)
        sub.add_argument("--deadline", type=float, default=1500,
                         help="seconds from QEMU's start to the guest's power-off")
        sub.add_argument("--watch-pid", type=int, default=0,
                         help="stop the guest when this process ends")
    sub = commands.add_parser("result")
    sub.add_argument("--work", required=True)
    sub.add_argument("--suite", required=True)
    sub = commands.add_parser("stop")
    sub.add_argument("--work", required=True)
    sub.add_argument("--grace", type=float, default=120,
                     help="seconds to wait for the guest to power off by itself")
    args = parser.parse_args()
    return {"start": start, "serve": serve, "result": result, "stop": stop}[args.command](args)


if __name__ == "__main__":
    sys.exit(main())
