#!/usr/bin/env python3
"""Starts Orca and the reader, drives the reader by keys only (xdotool),
listens on the accessibility bus to the text it announces, dumps the
accessible tree of each window it reaches and prints what Orca said.

Usage: probe.py READER WORK_FOLDER. Run by tools/a11y-check.sh, which gives
it a display and a private session bus."""
import os
import subprocess
import sys

import pyatspi
from gi.repository import GLib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "acceptance", "orca"))
from screenreader import ScreenReader  # noqa: E402

EXPECTED = [
    "Chapter 0",
    "ルシファー\n……ここは、どこだ。",
    "母\nおはよう、ルシファー。\n今日は早いのね。",
    "風が窓を叩いている。",
    "ルシファー\n第一章の始まりだ。",
    "母\n行ってらっしゃい。",
]

announced = []  # (event type, role, name) in the order they came
reader = None


def quoted(text):
    return (text or "").replace("\n", " / ")


def on_event(event):
    try:
        source = event.source
        if source.getApplication().get_process_id() != reader.pid:
            return
        text = event.any_data if event.type.startswith("object:text-changed:insert") else source.name
        announced.append((event.type, source.getRoleName(), text))
    except Exception:  # the object may be gone by now
        pass


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for index in range(desktop.childCount):
        app = desktop.getChildAtIndex(index)
        if app is not None and app.get_process_id() == reader.pid:
            return app
    return None


def dump(node, depth=0, out=None):
    out = out if out is not None else []
    try:
        states = node.getState()
    except Exception:
        return out
    if depth > 0 and not states.contains(pyatspi.STATE_SHOWING):
        return out
    marks = [name for state, name in ((pyatspi.STATE_FOCUSABLE, "focusable"), (pyatspi.STATE_FOCUSED, "focused"),
                                      (pyatspi.STATE_CHECKED, "checked")) if states.contains(state)]
    line = "  " * depth + "%s \"%s\"" % (node.getRoleName(), quoted(node.name))
    if node.description:
        line += " (%s)" % node.description
    if marks:
        line += " [%s]" % ", ".join(marks)
    try:
        text = node.queryText()
        content = text.getText(0, -1)
        if content and content != node.name:
            line += " text=\"%s\"" % quoted(content)
        elif content:
            line += " text=name"
    except NotImplementedError:
        pass
    out.append(line)
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is not None:
            dump(child, depth + 1, out)
    return out


def dump_windows(title):
    print("== Accessible tree: %s" % title)
    app = application()
    if app is None:
        print("   (the reader is not on the accessibility bus)")
        return
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            print("\n".join(dump(window, 1)))


def keys(*names):
    # Qt gives the input focus to each window it shows, as there is no
    # window manager to do it; only when the focus lies outside the reader
    # (at its start, or once a dialog has closed) is it given to the
    # reader's newest window: X numbers a client's windows in order.
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(reader.pid)], capture_output=True,
                           text=True).stdout.split()
    focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
    if found and focus not in found:
        subprocess.run(["xdotool", "windowfocus", "--sync", max(found, key=int)], check=False)
    for name in names:
        subprocess.run(["xdotool", "key", "--delay", "80", name], check=False)
    print("-- keys: %s" % " ".join(names))


def names_announced():
    return [text for kind, role, text in announced if kind.startswith("object:text-changed:insert")]


def settings_shown():
    app = application()
    if app is None:
        return False
    for index in range(app.childCount):
        window = app.getChildAtIndex(index)
        if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
            for child in range(window.childCount):
                node = window.getChildAtIndex(child)
                if node is not None and node.getRoleName() == "panel" and node.name == "表示スピード":
                    return True
    return False


def heard(text):
    return lambda: text in names_announced()


def after(milliseconds):
    started = []

    def elapsed():
        now = GLib.get_monotonic_time() // 1000
        if not started:
            started.append(now)
        return now - started[0] >= milliseconds

    return elapsed


# Each step waits until the reader is where a listening reader would act
# (a message announced, a window shown), then presses keys or looks. A
# message is typed out before it stands; keys pressed while it is typed do
# nothing, as the design wants.
STEPS = [
    (after(2500), lambda: dump_windows("title menu")),
    (after(300), lambda: keys("Return")),
    (heard(EXPECTED[1]), lambda: dump_windows("reading window, first message")),
    (after(100), lambda: keys("v")),
    (after(500), lambda: keys("Return")),
    (heard(EXPECTED[2]), lambda: keys("Return")),
    # Space goes on as Enter does; in the settings that follow it only
    # chooses the focused option, and Enter presses OK.
    (heard(EXPECTED[3]), lambda: keys("space")),
    (settings_shown, lambda: dump_windows("reader settings at the end of the prologue")),
    (after(100), lambda: keys("Return")),
    (heard(EXPECTED[4]), lambda: keys("Return")),
    (heard(EXPECTED[5]), lambda: dump_windows("reading window, chapter 1")),
]
TIMEOUT_MS = 15000


def run_steps(index=0):
    if index >= len(STEPS):
        pyatspi.Registry.stop()
        return
    ready, action = STEPS[index]
    waited = [0]

    def poll():
        waited[0] += 100
        if ready():
            action()
            run_steps(index + 1)
            return False
        if waited[0] >= TIMEOUT_MS:
            print("!! gave up waiting at step %d" % index)
            pyatspi.Registry.stop()
            return False
        return True

    GLib.timeout_add(100, poll)


def main():
    global reader
    orca = ScreenReader(sys.argv[2])
    orca.start()
    pyatspi.Registry.registerEventListener(on_event, "object:text-changed:insert", "object:state-changed:focused")
    reader = subprocess.Popen([sys.argv[1]], stderr=subprocess.PIPE, text=True)
    run_steps()
    pyatspi.Registry.start()
    reader.terminate()
    try:
        errors = reader.communicate(timeout=5)[1]
    except subprocess.TimeoutExpired:
        reader.kill()
        errors = reader.communicate()[1]
    orca.stop()

    print("== Announced (object:text-changed:insert)")
    names = names_announced()
    for kind, role, text in announced:
        if kind.startswith("object:text-changed:insert"):
            print("   %s: \"%s\"" % (role, quoted(text)))
    print("== Focus (object:state-changed:focused)")
    print("   " + ", ".join("%s \"%s\"" % (role, quoted(name)) for kind, role, name in announced
                            if kind.startswith("object:state-changed:focused")))
    notes = [name for name in names if "音声エンジン" in name]
    print("== V: %s" % ("no speech engine, and it said so: \"%s\"" % notes[0] if notes
                       else "a speech engine answered (no note announced)"))
    spoken = orca.spoken()
    print("== What Orca said (Orca %s)" % subprocess.run(["orca", "--version"], capture_output=True,
                                                           text=True).stdout.strip())
    for text in spoken:
        print("   " + quoted(text))
    missing = [text for text in EXPECTED if text not in names]
    for text in missing:
        print("!! never announced: \"%s\"" % quoted(text))
    unspoken = [text for text in EXPECTED if not any(text.rstrip("。") in said for said in spoken)]
    for text in unspoken:
        print("!! Orca never said: \"%s\"" % quoted(text))
    missing += unspoken
    if errors.strip():
        print("== The reader's standard error\n" + errors.strip())
    print("== %s" % ("every message announced and spoken" if not missing
                     else "%d messages not announced or not spoken" % len(missing)))
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main())
