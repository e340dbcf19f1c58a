"""What a screen reader finds in the running program, read from outside it.

Runs inside a private session bus (see screen-reader.sh): starts a virtual X
display, then the program on it with Qt's accessibility bridge on, and reads
the program's windows through AT-SPI, as Orca would. Presses Info and then
Off through AT-SPI's actions, and checks that the program ends cleanly.

Usage: screen_reader.py PROGRAM
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

WAIT = 60  # seconds; generous, for a loaded machine

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def wait_for(find, what):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        found = find()
        if found is not None:
            return found
        time.sleep(0.2)
    sys.exit("screen reader: no " + what + " within %d s" % WAIT)


def start_display():
    """Xvfb on the first free display; gives the process and its name."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as pipe:
        number = pipe.readline().strip()
    if not number:
        sys.exit("screen reader: Xvfb did not start")
    return xvfb, ":" + number


def nodes(accessible):
    """`accessible` and everything under it."""
    yield accessible
    for i in range(accessible.childCount):
        child = accessible.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def application(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.get_process_id() == pid:
            return app
    return None


def window(app, title):
    for i in range(app.childCount):
        child = app.getChildAtIndex(i)
        if child is not None and child.name == title:
            return child
    return None


def press(accessible):
    action = accessible.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    check("Press" in names, "%r offers no Press action: %r" % (accessible.name, names))
    action.doAction(names.index("Press") if "Press" in names else 0)


def by_role(root, role):
    return [n for n in nodes(root) if n.getRole() == role]


def main():
    program = sys.argv[1]
    # Starts the accessibility bus and its registry before the program looks
    # for them.
    pyatspi.Registry.getDesktop(0)
    xvfb, display = start_display()
    runtime = tempfile.mkdtemp(prefix="ranvel-a11y-")
    os.chmod(runtime, 0o700)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", XDG_RUNTIME_DIR=runtime)
    ranvel = subprocess.Popen([program], env=env)
    try:
        app = wait_for(lambda: application(ranvel.pid), "program on the accessibility bus")
        main_window = wait_for(lambda: window(app, "Микротесламетр Ranvel V1.0"), "main window")

        buttons = {b.name: b for b in by_role(main_window, pyatspi.ROLE_PUSH_BUTTON)}
        check(sorted(buttons) == sorted(["ПУСК", "Инфо", "Выкл"]),
              "buttons read as %r" % sorted(buttons))
        fields = {(t.name, t.description) for t in by_role(main_window, pyatspi.ROLE_TEXT)}
        expected_fields = {("Bx", "мкТл"), ("By", "мкТл"), ("Bz", "мкТл"), ("B", "мкТл"),
                           ("COM-порт:", "")}
        check(fields == expected_fields, "text fields read as %r" % sorted(fields))
        lists = [c.name for c in by_role(main_window, pyatspi.ROLE_COMBO_BOX)]
        check(lists == ["COM-порт:"], "port list read as %r" % lists)
        groups = sorted(p.name for p in by_role(main_window, pyatspi.ROLE_PANEL) if p.name)
        check(groups == sorted(["Магнитная индукция:", "COM-порт:"]),
              "groups read as %r" % groups)
        labels = sorted(lab.name for lab in by_role(main_window, pyatspi.ROLE_LABEL))
        check(labels == sorted(["Bx", "By", "Bz", "B"] + ["мкТл"] * 4),
              "labels read as %r" % labels)

        if "Инфо" in buttons:
            press(buttons["Инфо"])
            information = wait_for(lambda: window(app, "Информация"), "information window")
            texts = {n.name for n in nodes(information)}
            for text in ["Порядок работы:", "Коды ошибок:", "Ошибка 5: Неверные данные",
                         "Для запуска считывания данных  нажать кнопку ПУСК", "Версия 1.0",
                         "Выход"]:
                check(text in texts, "information window lacks %r" % text)
        if "Выкл" in buttons:
            press(buttons["Выкл"])
            try:
                code = ranvel.wait(timeout=WAIT)
                check(code == 0, "the program ended with %d after Off" % code)
            except subprocess.TimeoutExpired:
                check(False, "the program did not end after Off")
    finally:
        if ranvel.poll() is None:
            ranvel.terminate()
            ranvel.wait(timeout=WAIT)
        xvfb.terminate()
        xvfb.wait(timeout=WAIT)
        shutil.rmtree(runtime, ignore_errors=True)

    for failure in failures:
        print("screen reader: " + failure, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
