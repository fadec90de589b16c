#!/usr/bin/env python3
"""The live reading of the real program under a private Xvfb: a chapter
saved by rename while the reader waits at a message, and the window must
become, pixel for pixel, what a reader started with --warp at the stop's
new line shows; a saved fault opens the fault window and leaves the
reading's window as it was, the fix closes it; F5 pressed through XTEST
reloads to the same picture; an edit near the end of a long chapter, which
the reload replays from a checkpoint before the edit, shows as a warp
there does; a save while a message is still being typed shows the
message's new text at once, as a warp there does; at --zoom 2 the fault
window is twice as large. Nothing is written to the store.

Usage: check_live.py READER. Without Xvfb, xdotool or python3-xlib it
fails: the test command installs them."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

try:
    from Xlib import X
except ImportError:
    print("python3-xlib is not installed")
    sys.exit(1)

# The private X server of the acceptance suites.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "acceptance"))
from xsession import XServer  # noqa: E402

for tool in ("Xvfb", "xdotool"):
    if shutil.which(tool) is None:
        print(f"{tool} is not installed")
        sys.exit(1)

READER = sys.argv[1]
WAIT_S = 30  # a watchdog for every wait; a wait ends as soon as its condition holds

CHAPTER = ["3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目", "0,1", "8,1,ミレイユ,三つ目"]


def bmp(width, height, rgb):
    row = bytes(rgb[::-1]) * width + b"\0" * ((4 - width * 3 % 4) % 4)
    pixels = row * height
    header = b"BM" + (54 + len(pixels)).to_bytes(4, "little") + b"\0\0\0\0" + (54).to_bytes(4, "little")
    info = (40).to_bytes(4, "little") + width.to_bytes(4, "little") + height.to_bytes(4, "little")
    info += (1).to_bytes(2, "little") + (24).to_bytes(2, "little") + b"\0" * 24
    return header + info + pixels


def chapter_bytes(lines):
    return "\r\n".join(lines).encode("cp932")


def save_by_rename(path, data):
    temporary = path + ".new"
    with open(temporary, "wb") as file:
        file.write(data)
    os.replace(temporary, path)


def wait_for(condition, what):
    deadline = time.monotonic() + WAIT_S
    while time.monotonic() < deadline:
        result = condition()
        if result:
            return result
        time.sleep(0.1)
    raise SystemExit(f"FAIL: {what} within {WAIT_S} s")


class Session:
    def __init__(self, work, width=1280, height=1024):
        self.work = work
        self.server = XServer(width, height)
        self.display_name = self.server.name
        self.env = dict(os.environ, DISPLAY=self.display_name, QT_QPA_PLATFORM="xcb",
                        XDG_CONFIG_HOME=os.path.join(work, "config"), XDG_RUNTIME_DIR=os.path.join(work, "runtime"))
        os.makedirs(self.env["XDG_RUNTIME_DIR"], mode=0o700, exist_ok=True)
        self.x = self.server.display
        self.readers = []

    def start(self, *arguments):
        reader = subprocess.Popen([READER, *arguments], env=self.env, stderr=subprocess.PIPE)
        self.readers.append(reader)
        return reader

    def window(self, name):
        def found():
            result = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name], env=self.env,
                                    capture_output=True, text=True)
            ids = result.stdout.split()
            return int(ids[-1]) if ids else None
        return found

    def grab(self, window_id):
        window = self.x.create_resource_object("window", window_id)
        geometry = window.get_geometry()
        return window.get_image(0, 0, geometry.width, geometry.height, X.ZPixmap, 0xFFFFFFFF).data

    def settled(self, window_id):
        """The window once two grabs a moment apart agree: its first paint is done."""
        last = [None]

        def same():
            now = self.grab(window_id)
            agreed = now == last[0]
            last[0] = now
            return agreed
        wait_for(same, "the window did not settle")
        return last[0]

    def geometry(self, window_id):
        geometry = self.x.create_resource_object("window", window_id).get_geometry()
        return geometry.width, geometry.height

    def stop(self, reader):
        reader.terminate()
        reader.wait(WAIT_S)

    def close(self):
        for reader in self.readers:
            if reader.poll() is None:
                reader.kill()
                reader.wait()
        self.server.close()


def long_chapter(scenes, last_words):
    lines = []
    for scene in range(scenes):
        lines += ["3,1", f"8,{scene % 3 + 1},ミレイユ,場面{scene}の言葉"]
    return lines + ["8,2,ソラ," + last_words]


def check_long_chapter_reload(session, chapter_path):
    """A chapter long enough for the replay to start from a checkpoint
    before the edit: edited near its end, a line inserted and the last
    words changed, the live reading waiting at its last message must show
    what a warp to that message's new line shows."""
    original = long_chapter(1500, "最後の言葉")
    edited = original[:-3] + [""] + original[-3:-1] + ["8,2,ソラ,書き直した最後の言葉"]
    save_by_rename(chapter_path, chapter_bytes(edited))
    plain = session.start(os.path.dirname(os.path.dirname(chapter_path)), "--warp", f"dat/r02:{len(edited)}")
    window = wait_for(session.window("^Veldrana$"), "the warped reading of the long chapter showed no window")
    expected = session.settled(window)
    session.stop(plain)

    save_by_rename(chapter_path, chapter_bytes(original))
    live = session.start(os.path.dirname(os.path.dirname(chapter_path)), "--live", "--warp",
                         f"dat/r02:{len(original)}")
    window = wait_for(session.window("^Veldrana$"), "the live reading of the long chapter showed no window")
    if session.settled(window) == expected:
        raise SystemExit("FAIL: the long chapter showed the edited words before the save")
    save_by_rename(chapter_path, chapter_bytes(edited))
    wait_for(lambda: session.grab(window) == expected,
             "the long chapter's window was not the warped reading's after the save")
    session.stop(live)
    print("ok: an edit near the end of a long chapter shows as a warp to the stop's new line does")


def check_save_while_typing(session, chapter_path):
    """Enter on the first message starts typing a long one, a character
    every tenth of a second; a save made a moment later, with its first
    line rewritten, must show the edited message waiting, as a warp to the
    line shows it, long before the old one could have finished typing, and
    nothing of the old text typed over it."""
    story = os.path.dirname(os.path.dirname(chapter_path))
    long_line = "あ" * 35
    original = ["3,1", "8,1,ミレイユ,一つ目", "8,2,ソラ," + ",".join([long_line] * 4), "8,1,ミレイユ,終わり"]
    edited = original[:2] + ["8,2,ソラ," + ",".join(["い" * 35] + [long_line] * 3)] + original[3:]
    save_by_rename(chapter_path, chapter_bytes(edited))
    plain = session.start(story, "--warp", "dat/r03:3")
    window = wait_for(session.window("^Veldrana$"), "the warped reading showed no window")
    expected = session.settled(window)
    session.stop(plain)

    save_by_rename(chapter_path, chapter_bytes(original))
    live = session.start(story, "--live", "--warp", "dat/r03:2")
    window = wait_for(session.window("^Veldrana$"), "the live reading showed no window")
    waiting = session.settled(window)
    subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=session.env, check=True)
    subprocess.run(["xdotool", "key", "Return"], env=session.env, check=True)
    wait_for(lambda: session.grab(window) != waiting, "Enter did not start the next message")
    typing_began = time.monotonic()
    time.sleep(0.5)  # a few characters typed
    save_by_rename(chapter_path, chapter_bytes(edited))
    wait_for(lambda: session.grab(window) == expected, "the window was not the warped reading's after a save made "
             "while the message typed")
    # The old message took 14 s to type.
    if time.monotonic() - typing_began > 7:
        raise SystemExit("FAIL: the save made while the message typed showed only once it had been typed")
    time.sleep(1)
    if session.grab(window) != expected:
        raise SystemExit("FAIL: something of the old message was typed over the new one")
    session.stop(live)
    print("ok: a save made while a message types shows its new text at once, as a warp there does")


def check_zoomed_fault_window(work, story):
    """On a screen where --zoom 2 fits, the fault window of a live reading
    is twice its plain size, as every other window of the program."""
    session = Session(work, 1920, 1200)
    try:
        chapter_path = os.path.join(story, "dat", "r01")
        save_by_rename(chapter_path, chapter_bytes(CHAPTER))
        sizes = []
        for zoom in ("1", "2"):
            live = session.start(story, "--live", "--warp", "dat/r01:3", "--zoom", zoom)
            wait_for(session.window("^Veldrana$"), "the live reading showed no window")
            save_by_rename(chapter_path, chapter_bytes(CHAPTER + ["3,abc"]))
            fault = wait_for(session.window("cannot be read on"), "no fault window after a saved fault")
            sizes.append(session.geometry(fault))
            session.stop(live)
            save_by_rename(chapter_path, chapter_bytes(CHAPTER))
        if sizes[1] != (sizes[0][0] * 2, sizes[0][1] * 2):
            raise SystemExit(f"FAIL: the fault window was {sizes[1]} at --zoom 2, {sizes[0]} at 1")
        print("ok: the fault window is twice as large at --zoom 2")
    finally:
        session.close()


def main():
    work = tempfile.mkdtemp(prefix="veldrana-live-")
    story = os.path.join(work, "story")
    for folder in ("dat", "img", "snd"):
        os.makedirs(os.path.join(story, folder))
    for chapter in range(6):
        with open(os.path.join(story, "dat", f"r0{chapter}"), "wb") as file:
            file.write(chapter_bytes(CHAPTER if chapter == 1 else []))
    with open(os.path.join(story, "img", "back01"), "wb") as file:
        file.write(bmp(600, 400, (20, 40, 160)))
    chapter_path = os.path.join(story, "dat", "r01")
    try:
        check_reloads(work, story, chapter_path)
        check_zoomed_fault_window(work, story)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def check_reloads(work, story, chapter_path):
    session = Session(work)
    try:
        # What a reader warped to line 5 of the edited chapter sees.
        # Lines inserted before the waiting message, and its words edited.
        edited = ["3,1", "8,3,ソラ,新しい", "", "8,1,ミレイユ,一つ目", "8,2,ソラ,二つ目です", "0,1", "8,1,ミレイユ,三つ目"]
        save_by_rename(chapter_path, chapter_bytes(edited))
        plain = session.start(story, "--warp", "dat/r01:5")
        window = wait_for(session.window("^Veldrana$"), "the warped reading showed no window")
        expected = session.settled(window)
        session.stop(plain)

        save_by_rename(chapter_path, chapter_bytes(CHAPTER))
        live = session.start(story, "--live", "--warp", "dat/r01:3")
        window = wait_for(session.window("^Veldrana$"), "the live reading showed no window")
        if session.settled(window) == expected:
            raise SystemExit("FAIL: the reading showed the edited text before the save")
        save_by_rename(chapter_path, chapter_bytes(edited))
        wait_for(lambda: session.grab(window) == expected, "the window was not the warped reading's after the save")
        print("ok: a save by rename shows the stop at its new line as a warp there does")

        save_by_rename(chapter_path, chapter_bytes(edited + ["3,abc"]))
        wait_for(session.window("cannot be read on"), "no fault window after a saved fault")
        if session.grab(window) != expected:
            raise SystemExit("FAIL: a saved fault changed the reading's window")
        save_by_rename(chapter_path, chapter_bytes(edited))
        wait_for(lambda: session.window("cannot be read on")() is None, "the fault window stayed after the fix")
        print("ok: a fault is shown until it is fixed, the reading left as it was")

        subprocess.run(["xdotool", "windowfocus", "--sync", str(window)], env=session.env, check=True)
        subprocess.run(["xdotool", "key", "F5"], env=session.env, check=True)
        # F5 with nothing changed reads the chapter again to the same stop.
        if session.settled(window) != expected or live.poll() is not None:
            raise SystemExit("FAIL: F5 did not reload to the same stop")
        print("ok: F5 reloads to the same stop")

        session.stop(live)
        check_long_chapter_reload(session, os.path.join(story, "dat", "r02"))
        check_save_while_typing(session, os.path.join(story, "dat", "r03"))

        config = os.path.join(work, "config")
        written = [os.path.join(root, name) for root, _, names in os.walk(config) for name in names
                   if not name.endswith(".lock")]
        if written:
            raise SystemExit(f"FAIL: the live reading wrote {written}")
        print("ok: nothing written to the store")
    finally:
        session.close()


main()
