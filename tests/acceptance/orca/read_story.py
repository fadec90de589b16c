#!/usr/bin/env python3
"""Reads a small story from New to the closing panel by keys only, with
Orca running, and checks what Orca said: every line typed on the screen,
with its speaker, once and in order; the text history entry by entry; the
focus back on the message area after each dialog and the history; dialogs
named as dialogs; the auto-advance delay reachable and spoken; the ways out
by keys; the title menu's first key; the voice key saying what it did.

Usage: read_story.py READER WORK_FOLDER [READER_OPTION...], the options
given to the reader (`--zoom 2`: the same reading, and the same words, with
every window enlarged). Run by run.sh, which gives it a display and a
private session bus."""
import os
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from screenreader import ScreenReader, plain  # noqa: E402

HERO = "ルシファー"
CHAPTERS = {
    "r00": ["D", "0,1", "E",
            "9,3,,――千年の昔、星がひとつ落ちた。",
            "9,3,,星は人の姿をとり、村に降りた。",
            "8,1,母,目が覚めたのね。",
            "C", "0,1",
            "8,1,＠,……ここは、どこだ。",
            "8,2,母,おはよう、＠。,今日は早いのね。"],
    "r01": ["D", "0,1", "E", "8,1,＠,第一章の始まりだ。", "8,2,母,行ってらっしゃい。"],
    "r02": ["D", "0,1", "E", "8,3,,風が窓を叩いている。"],
    "r03": ["D", "0,1", "E", "8,1,＠,三つ目の章。"],
    "r04": ["D", "0,1", "E", "8,2,母,四つ目の章よ。"],
    "r05": ["D", "0,1", "E", "8,1,,終わりの言葉。"],
}


def message(speaker, *lines):
    return "\n".join(([speaker] if speaker else []) + list(lines))


OPENING = [message("", "――千年の昔、星がひとつ落ちた。"), message("", "星は人の姿をとり、村に降りた。"),
           message("母", "目が覚めたのね。")]
AFTER_NAME = message(HERO, "……ここは、どこだ。")
PROLOGUE_END = message("母", "おはよう、%s。" % HERO, "今日は早いのね。")
CHAPTER_MESSAGES = {
    1: [message(HERO, "第一章の始まりだ。"), message("母", "行ってらっしゃい。")],
    2: [message("", "風が窓を叩いている。")],
    3: [message(HERO, "三つ目の章。")],
    4: [message("母", "四つ目の章よ。")],
    5: [message("", "終わりの言葉。")],
}
STORY_LINES = OPENING + [AFTER_NAME, PROLOGUE_END] + [m for c in sorted(CHAPTER_MESSAGES) for m in CHAPTER_MESSAGES[c]]
CLOSING = "Fin.\nThank you for your playing."
CLOSING_WAY_OUT = "Alt+F4"
# The second reading finds a message put in after the hero's name: the one
# message not read before.
NEW_MESSAGE = message("母", "新しい文。")
RESUME_HINT = "End: 前回の続きへ"
HISTORY_OPENS = ["履歴", "↑↓ 選ぶ", "Esc 閉じる"]
CANNOT_GO_BACK = "この文からは読み直せません"


def write_story(folder, chapters=None):
    for sub in ("dat", "img", "snd"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    for name, lines in (chapters or CHAPTERS).items():
        with open(os.path.join(folder, "dat", name), "wb") as out:
            out.write("\r\n".join(lines).encode("cp932") + b"\r\n")


class Failure(Exception):
    pass


class Reading:
    def __init__(self, reader, orca):
        self.reader = reader
        self.orca = orca
        self.mark = 0  # where the utterances of the current step begin
        self.failures = []
        self.passed = []

    def focus_newest_window(self):
        # There is no window manager: the newest window of the reader is the
        # one that takes the keys, given the focus as a window manager gives
        # it to the window under a dialog that has closed.
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.reader.pid)],
                               capture_output=True, text=True).stdout.split()
        focus = subprocess.run(["xdotool", "getwindowfocus"], capture_output=True, text=True).stdout.strip()
        if found and focus not in found:
            subprocess.run(["xdotool", "windowfocus", "--sync", max(found, key=int)], check=False)

    def keys(self, *names):
        self.focus_newest_window()
        for name in names:
            subprocess.run(["xdotool", "key", name], check=True)

    def step(self, *names):
        """Starts a step: what Orca says from here on belongs to it."""
        self.mark = len(self.orca.spoken())
        if names:
            self.keys(*names)

    def hear(self, wanted, seconds=20):
        """Waits until Orca says `wanted` in this step; returns the index."""
        index = None
        deadline = time.monotonic() + seconds
        while index is None and time.monotonic() < deadline:
            index = self.orca.wait_until_said(wanted, self.mark, 1)
            if index is None:
                self.focus_newest_window()
        if index is None:
            said = self.orca.spoken()[self.mark:]
            raise Failure("Orca never said %r; it said %r" % (wanted, said))
        return index

    def hear_in_order(self, texts):
        at = self.mark
        for text in texts:
            index = self.orca.wait_until_said(text, at, 20)
            if index is None:
                said = self.orca.spoken()[self.mark:]
                raise Failure("Orca never said %r after what came before; it said %r" % (text, said))
            at = index + 1
        return at

    def hear_once(self, wanted, must_hold, settle=2.0):
        """Waits until Orca says `wanted`, then a while longer, and fails
        unless it was said exactly once in this step, holding `must_hold`."""
        self.hear(wanted)
        time.sleep(settle)
        said = [text for text in self.orca.spoken()[self.mark:] if plain(wanted) in text]
        if len(said) != 1 or must_hold not in said[0]:
            raise Failure("wanted %r once, with %r; Orca said %r" % (wanted, must_hold, said))

    def utterance(self, wanted):
        """What Orca said in this step that holds `wanted`, once it has."""
        self.hear(wanted)
        # Orca may be writing its record as it is read: read it again until
        # the utterance heard stands whole in it.
        for _ in range(50):
            said = [text for text in self.orca.spoken()[self.mark:] if plain(wanted) in text]
            if said:
                return said[0]
            time.sleep(0.1)
        raise Failure("Orca's record lost %r" % wanted)

    def windows_titled(self, title):
        found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(self.reader.pid),
                                "--name", "^%s$" % title], capture_output=True, text=True).stdout.split()
        return sorted(int(window) for window in found)

    def close_reading_window(self):
        """Asks the reading window to close, as a window manager does at
        Alt+F4, until it has; the title menu under it has the same title
        and is older."""
        from Xlib import X, display, protocol
        server = display.Display()
        try:
            for _ in range(3):
                windows = self.windows_titled("Veldrana")
                if len(windows) < 2:
                    return
                window = server.create_resource_object("window", windows[-1])
                event = protocol.event.ClientMessage(
                    window=window, client_type=server.intern_atom("WM_PROTOCOLS"),
                    data=(32, [server.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
                window.send_event(event, event_mask=0)
                server.flush()
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and len(self.windows_titled("Veldrana")) > 1:
                    time.sleep(0.2)
        finally:
            server.close()
        if len(self.windows_titled("Veldrana")) > 1:
            raise Failure("the reading window did not close")

    def check(self, item, what, action):
        try:
            action()
            self.passed.append("%s: %s" % (item, what))
            print("ok   %s: %s" % (item, what), flush=True)
        except Failure as failure:
            self.failures.append("%s: %s: %s" % (item, what, failure))
            print("FAIL %s: %s: %s" % (item, what, failure), flush=True)



def stop(reader, orca):
    """Ends the reader, by force if it does not end by itself, then Orca."""
    reader.terminate()
    try:
        reader.wait(timeout=10)
    except subprocess.TimeoutExpired:
        reader.kill()
        reader.wait()
    orca.stop()

def run(reader_path, folder, options):
    orca = ScreenReader(folder)
    orca.start()
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    errors = open(os.path.join(folder, "reader-stderr.log"), "w")
    reader = subprocess.Popen([reader_path] + options, stderr=errors, env=env)
    reading = Reading(reader, orca)
    start_of_story = None
    try:
        reading.check("title", "the focus starts on New", lambda: reading.hear("New push button", 30))

        def first_key_moves():
            reading.step("Tab")
            index = reading.hear("push button")
            said = orca.spoken()[index]
            if "New" in said:
                raise Failure("the first Tab stayed on New: %r" % said)

        reading.check("item 8", "the title menu's first Tab moves on", first_key_moves)

        def version_box():
            reading.step()
            # From New: End, then the version info.
            while "Version info" not in " ".join(orca.spoken()[reading.mark:]):
                reading.keys("Tab")
                reading.hear("push button")
                if len(orca.spoken()) - reading.mark > 12:
                    raise Failure("Tab never reached the version info")
            reading.step("Return")
            reading.hear("Veldrana Ver.")
            reading.step("Escape")
            reading.hear("Version info")

        reading.check("item 7", "Escape closes the version box", version_box)

        def back_to_new_and_start():
            reading.step()
            on_new = False
            for _ in range(4):
                # Each key waits for Orca's answer to it: a key sent before
                # the answer to the one before would go past New.
                before = len(orca.spoken())
                reading.keys("shift+Tab")
                index = orca.wait_until_said("push button", before, 5)
                on_new = index is not None and "New" in orca.spoken()[index]
                if on_new:
                    break
            if not on_new:
                raise Failure("Shift+Tab never came back to New: %r" % orca.spoken()[reading.mark:])
            reading.step("Return")

        reading.check("title", "Shift+Tab back to New, and Enter starts", back_to_new_and_start)
        start_of_story = len(orca.spoken())

        reading.check("item 1", "the prologue's caption is spoken", lambda: reading.hear("Chapter 0", 30))
        reading.check("item 2", "lines that do not wait are spoken as they appear, with the waiting one",
                      lambda: reading.hear_in_order(OPENING))

        def name_dialog():
            reading.step("Return")
            reading.hear("Hero's name dialog")
            reading.step("Return")
            reading.hear(AFTER_NAME)

        reading.check("items 4, 5, 7", "the hero name dialog is a dialog, Enter presses OK and the reading "
                      "goes on with the focus back", name_dialog)

        def history():
            reading.step("Up")
            reading.hear(AFTER_NAME)
            reading.step("Up")
            reading.hear(OPENING[2])
            reading.step("Up")
            reading.hear(OPENING[1])
            reading.step("Down")
            reading.hear(OPENING[2])
            reading.step("Escape")
            reading.hear(AFTER_NAME)

        reading.check("items 3, 4", "the history speaks each entry chosen and gives the focus back",
                      history)

        def settings_by_key():
            reading.step("F2")
            reading.hear("Reader settings dialog")
            reading.step()
            for _ in range(12):
                reading.keys("Tab")
                index = orca.wait_until_said("オートの秒数", len(orca.spoken()) - 1, 3)
                if index is not None:
                    break
            else:
                raise Failure("Tab never reached the delay: %r" % orca.spoken()[reading.mark:])
            value_before = orca.spoken()[-1]
            reading.step("Right")
            index = reading.hear("")
            if not any(ch.isdigit() for ch in " ".join(orca.spoken()[reading.mark:])):
                raise Failure("the delay's new value was not spoken: %r (before: %r)"
                              % (orca.spoken()[reading.mark:], value_before))
            reading.step("Return")
            reading.hear(AFTER_NAME)

        reading.check("items 4, 6, 7", "F2's settings: the delay is reached by Tab and spoken as a value, "
                      "Enter presses OK, the waiting message is spoken again", settings_by_key)

        def voice_key():
            reading.step("v")
            reading.hear("オン")
            reading.step("v")
            reading.hear("オフ")

        reading.check("item 10", "V says on and off", voice_key)

        def voice_stops_only_its_own():
            commands = orca.speech_commands()
            voice = [command for client, command in commands if "veldrana" in client]
            if not any(command.upper() == "CANCEL SELF" for command in voice):
                raise Failure("the reader's voice never stopped its own speech: %r" % voice[:20])
            everyone = [(client, command) for client, command in commands if command.upper().startswith("CANCEL ALL")]
            if everyone:
                raise Failure("a client cancelled every client's speech, the screen reader's too: %r" % everyone)

        reading.check("item 10", "the reader's voice stops only its own speech, never Orca's", voice_stops_only_its_own)

        def prologue_end():
            reading.step("Return")
            reading.hear(PROLOGUE_END)
            # Space goes on as Enter does, and in the dialog that follows
            # it only chooses the focused option, where Enter would press OK.
            if orca.wait_until_said("Reader settings dialog", reading.mark, 2) is None:
                reading.keys("space")
            reading.hear("Reader settings dialog")
            reading.step("Return")
            reading.hear("Chapter 1")

        reading.check("items 1, 4, 5", "the prologue ends in the settings dialog, and chapter 1 follows",
                      prologue_end)

        def read_chapters():
            for chapter in sorted(CHAPTER_MESSAGES):
                if chapter > 1:
                    reading.hear("Chapter %d" % chapter if chapter < 5 else "Epilogue")
                for text in CHAPTER_MESSAGES[chapter]:
                    reading.hear(text)
                    reading.step("Return")
            reading.hear(CLOSING)

        reading.check("item 1", "each chapter's caption and message, then the closing panel", read_chapters)

        def closing_way_out():
            said = reading.utterance(CLOSING)
            if CLOSING_WAY_OUT not in said:
                raise Failure("the closing panel was told without its way out: %r" % said)

        reading.check("closing panel", "the closing panel's way out is spoken with it", closing_way_out)

        def every_line_once():
            story = orca.spoken()[start_of_story:]
            problems = []
            at = 0
            for text in STORY_LINES:
                found = next((i for i in range(at, len(story)) if plain(story[i]) == plain(text)), None)
                if found is None:
                    problems.append("not spoken in order: %r" % text)
                else:
                    at = found + 1
            # Each line once, and again only where the reader asked for it:
            # the history entries chosen and the waiting message read again
            # as the focus came back from the history and the settings (the
            # history told it as it opened, after its own name).
            asked_again = {AFTER_NAME: 2, OPENING[2]: 2, OPENING[1]: 1}
            for text in STORY_LINES:
                times = sum(1 for said in story if plain(said) == plain(text))
                if times != 1 + asked_again.get(text, 0):
                    problems.append("spoken %d times: %r" % (times, text))
            if problems:
                raise Failure("; ".join(problems))

        reading.check("items 1, 2", "every line typed on the screen was spoken once, with its speaker, in order",
                      every_line_once)
    finally:
        stop(reader, orca)
    return reading


def start_reader(reader_path, folder, log_name):
    env = dict(os.environ)
    env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    env["QT_ACCESSIBILITY"] = "1"
    errors = open(os.path.join(folder, log_name), "w")
    return subprocess.Popen([reader_path], stderr=errors, env=env)


def read_again(reader_path, folder):
    """The second reading, in the same store as the first, with a message
    put in after the hero's name; Orca runs anew, its record in again/."""
    story = os.path.dirname(reader_path)
    edited = dict(CHAPTERS)
    prologue = list(CHAPTERS["r00"])
    prologue.insert(prologue.index("8,1,＠,……ここは、どこだ。") + 1, "8,1,母,新しい文。")
    edited["r00"] = prologue
    write_story(story, edited)
    again = os.path.join(folder, "again")
    os.makedirs(again, exist_ok=True)
    # The services start anew in a runtime folder of their own: the speech
    # server of the first reading may not have let go of its own yet.
    runtime = os.path.join(again, "runtime")
    os.makedirs(runtime, mode=0o700, exist_ok=True)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    orca = ScreenReader(again)
    orca.start()
    reader = start_reader(reader_path, folder, "reader-again-stderr.log")
    reading = Reading(reader, orca)
    try:
        reading.check("again", "the focus starts on New", lambda: reading.hear("New push button", 30))

        def leave_the_prologue_in_the_middle():
            reading.step("Return")
            reading.hear(OPENING[2], 30)
            reading.step("Return")
            reading.hear("Hero's name dialog")
            reading.step("Return")
            reading.hear(AFTER_NAME)
            reading.step()
            reading.close_reading_window()
            reading.hear("New push button")

        reading.check("resume", "the prologue left at the message after the name", leave_the_prologue_in_the_middle)

        def first_message_once_with_the_hint():
            reading.step("Return")
            reading.hear_once(OPENING[2], RESUME_HINT)
            reading.step("End")
            reading.hear(AFTER_NAME)

        reading.check("resume", "the first message of the chapter left in the middle is heard once, with the hint, "
                      "and End goes on from the place", first_message_once_with_the_hint)

        def voice_note_leaves_the_message():
            reading.step("v")
            said = reading.utterance("音声読み上げ：オン")
            if plain(AFTER_NAME.split("\n")[-1]) in said:
                raise Failure("the note came with the message read again: %r" % said)
            # Orca's "where am I" reads the message area as it now is.
            reading.step("KP_Enter")
            reading.hear(AFTER_NAME.split("\n")[-1])
            reading.step("v")
            reading.hear("音声読み上げ：オフ")

        reading.check("voice", "V is heard as a note and the message stays to be reviewed",
                      voice_note_leaves_the_message)

        def skip_says_which_and_where_it_stopped():
            reading.step()
            reading.focus_newest_window()
            subprocess.run(["xdotool", "keydown", "Control_L"], check=True)
            try:
                reading.hear_in_order(["Skipping read messages", "Skipping stopped at an unread message"])
                stop = reading.utterance("Skipping stopped at an unread message")
                if plain(NEW_MESSAGE.split("\n")[-1]) not in stop:
                    raise Failure("the stop was told without its message: %r" % stop)
            finally:
                subprocess.run(["xdotool", "keyup", "Control_L"], check=True)
            reading.step()
            reading.focus_newest_window()
            subprocess.run(["xdotool", "keydown", "Shift_L", "keydown", "Control_L"], check=True)
            try:
                reading.hear("Skipping every message")
                # Skipping every message ends at the settings of the
                # prologue's end.
                reading.hear("Reader settings dialog")
            finally:
                subprocess.run(["xdotool", "keyup", "Control_L", "keyup", "Shift_L"], check=True)
            reading.step("Return")
            reading.hear(CHAPTER_MESSAGES[1][0])

        reading.check("skip", "Ctrl and Ctrl+Shift say which skip is on, and where skipping stopped",
                      skip_says_which_and_where_it_stopped)

        def history_tells_what_it_is():
            reading.step("Up")
            opened = reading.utterance(CHAPTER_MESSAGES[1][0])
            missing = [word for word in HISTORY_OPENS if word not in opened]
            if missing:
                raise Failure("the history opened without %r: %r" % (missing, opened))
            reading.step("Up")
            earlier = reading.utterance(PROLOGUE_END)
            if CANNOT_GO_BACK not in earlier:
                raise Failure("an entry of the prologue was told as if it could be chosen: %r" % earlier)
            reading.step("Return")
            reading.hear(CANNOT_GO_BACK)

        reading.check("history", "the history says what it is and its keys, and which entry cannot be chosen",
                      history_tells_what_it_is)

        def history_keeps_the_focus():
            # Still open after Enter on the prologue's entry; Shift+Tab
            # leaves the focus in it, where Down is still heard.
            reading.step("shift+Tab")
            time.sleep(1)
            reading.step("Down")
            reading.hear(CHAPTER_MESSAGES[1][0])

        reading.check("history", "Shift+Tab keeps the focus in the history", history_keeps_the_focus)

        def page_keys_move_the_choice():
            # Each press chooses the first message in view and says it; the
            # history may be longer than a page.
            reading.step()
            for _ in range(3):
                reading.keys("Page_Up")
                time.sleep(0.5)
            top = reading.utterance(OPENING[0])
            if CANNOT_GO_BACK not in top:
                raise Failure("the first message, of the prologue, was told as if it could be chosen: %r" % top)
            # Enter acts on the entry chosen, which is in view.
            reading.step("Return")
            reading.hear(CANNOT_GO_BACK)
            reading.step("Page_Down")
            reading.hear(CHAPTER_MESSAGES[1][0])
            reading.step("Escape")
            reading.hear(CHAPTER_MESSAGES[1][0])

        reading.check("history", "Page Up and Page Down move the choice and say it", page_keys_move_the_choice)
    finally:
        stop(reader, orca)
    return reading


def main():
    reader_path, folder, options = sys.argv[1], sys.argv[2], sys.argv[3:]
    story = os.path.join(folder, "reader")
    os.makedirs(story, exist_ok=True)
    for name in ("veldrana", "veldrana_audio.so"):
        shutil.copy2(os.path.join(os.path.dirname(reader_path), name), story)
    write_story(story)
    if options:
        print("== Reading with %s" % " ".join(options), flush=True)
    reading = run(os.path.join(story, "veldrana"), folder, options)
    print("== What Orca said")
    for text in ScreenReader(folder).spoken():
        print("   " + text.replace("\n", " / "))
    passed = len(reading.passed)
    failed = len(reading.failures)
    # The second reading checks what holds at every zoom in the same way;
    # a zoomed run reads the first one only.
    if not options:
        again = read_again(os.path.join(story, "veldrana"), folder)
        print("== What Orca said in the second reading")
        for text in ScreenReader(os.path.join(folder, "again")).spoken():
            print("   " + text.replace("\n", " / "))
        passed += len(again.passed)
        failed += len(again.failures)
    print("== %d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
