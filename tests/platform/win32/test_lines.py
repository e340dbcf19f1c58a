#!/usr/bin/env python3
"""Serial lines for the Win32 tests under Wine: pseudo-terminals whose
master sides this process holds, offered as stable links in a folder.

  test_lines.py FOLDER

FOLDER/frames carries one instrument frame every 100 ms; FOLDER/silent
carries nothing. Prints "ready" once both links are there, and runs until
it is terminated (or for at most an hour, should nobody end it).
"""
import os
import pty
import signal
import sys
import time
import tty

FRAME = b"Bx: 12.34 By: -5.678 Bz: +0.005 B:  13.07 \r\n"
PERIOD_S = 0.1
LIFETIME_S = 3600


def open_line(folder, name):
    master, slave = pty.openpty()
    # Raw from the start: the bytes pass unchanged (no CR to LF, no echo).
    tty.setraw(slave)
    os.set_blocking(master, False)
    link = os.path.join(folder, name)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    # The slave stays open here too, so the line does not hang up whenever
    # a test closes its handle.
    return master, slave


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    frames, _ = open_line(folder, "frames")
    open_line(folder, "silent")
    print("ready", flush=True)
    end = time.monotonic() + LIFETIME_S
    while time.monotonic() < end:
        try:
            os.write(frames, FRAME)
        except BlockingIOError:
            pass  # nobody reads and the queue is full: drop the frame
        time.sleep(PERIOD_S)


if __name__ == "__main__":
    main()
