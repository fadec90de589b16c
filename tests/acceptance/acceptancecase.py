"""The frame of an acceptance test: one X server and sound server for a test
class, a fresh reader and a fresh store for each test."""

import os
import shutil
import tempfile
import time
import unittest

import readingview as view
import story
from readingview import ReadingView, settle
from xsession import ClipboardWatch, Reader, SoundServer, XServer, wait_until

BUILD = os.environ.get("VELDRANA_APP_DIR", os.path.join(story.SOURCE, "build", "app"))
PROGRAM = os.path.join(BUILD, "veldrana")


class AcceptanceCase(unittest.TestCase):
    screen = (1280, 1024)

    @classmethod
    def setUpClass(cls):
        if not os.access(PROGRAM, os.X_OK):
            raise AssertionError(f"no reader at {PROGRAM}: set VELDRANA_APP_DIR")
        cls.work = tempfile.mkdtemp(prefix="veldrana-acceptance-")
        cls.server = XServer(*cls.screen)
        cls.sound = SoundServer(cls.work)

    @classmethod
    def tearDownClass(cls):
        cls.sound.close()
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    def setUp(self):
        self.readers = []
        self.watch = ClipboardWatch(self.server.name)
        self.addCleanup(self.watch.close)

    def tearDown(self):
        # The latest first: a later reader may share an earlier one's home.
        for reader in reversed(self.readers):
            if reader.running() and self._outcome.success is False:
                print(reader.errors())
            reader.close()

    def story(self, chapters, sounds=None, name=None):
        folder = tempfile.mkdtemp(prefix=(name or self._testMethodName) + "-", dir=self.work)
        return story.write_story(folder, chapters, sounds)

    def start(self, story_folder, settings=None, arguments=("--clipboard",), accessibility=None, home=None):
        reader = Reader(self.server, PROGRAM, story_folder, arguments, settings, self.sound, accessibility, home)
        self.readers.append(reader)
        self.reader = reader
        self.title_menu = self.server.window(view.TITLE_MENU)
        self.title_menu.base_width = 300
        return reader

    def new_game(self):
        """New, by Enter on the title menu (New has the focus at first)."""
        def enter():
            self.title_menu.focus()
            self.server.key("Return")
        self.reading = ReadingView(self.server, self.server.window_opened_by(enter, title=view.READING_WINDOW))
        return self.reading

    CHAPTER_BUTTON_TOPS = {1: 88, 2: 120, 3: 152, 4: 184, 5: 216}

    def load_chapter(self, chapter):
        """Load on the title menu, then the chapter's button in the chapter
        select: the reading goes with the stored settings, which a new game
        would set back to their defaults."""
        select = self.server.window_opened_by(lambda: self.title_menu.click_at(126 + 21, 141 + 14),
                                              title=view.CHAPTER_SELECT)
        select.base_width = 300
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            lambda: select.click_at(150, self.CHAPTER_BUTTON_TOPS[chapter] + 12), title=view.READING_WINDOW))
        return self.reading

    def open_settings(self):
        """The reader settings, by a click on the stage."""
        return self.dialog(self.reading.click_stage, view.SETTINGS)

    def dialog(self, action, title):
        """The dialog the action opens over the reading window, which takes
        the reading window's zoom."""
        dialog = self.server.window_opened_by(action, title=title)
        dialog.base_width = dialog.width // self.reading.factor
        return dialog

    # Messages as the reader puts them on the clipboard (--clipboard).
    def wait_for_messages(self, count, timeout=20.0):
        wait_until(lambda: self.watch.count() >= count, timeout, what=f"{count} messages on the clipboard")
        return self.watch.all()

    def wait_for_waiting_message(self, text, timeout=20.0):
        """Until the message is on the clipboard and "▼" is shown."""
        wait_until(lambda: self.watch.all() and self.watch.all()[-1] == text, timeout,
                   what=f"the message {text!r}")
        self.reading.wait_for_next_mark(timeout)

    def advance_once(self, expected, key="Return", modifiers=()):
        """One key at a waiting message: the next message shows, waits, and
        no other follows it."""
        before = self.watch.count()
        self.reading.key(key, modifiers)
        self.wait_for_waiting_message(expected)
        settle()
        self.assertEqual(self.watch.since(before), [expected],
                         f"one {'+'.join([*modifiers, key])} must show exactly the next message")
        self.assertTrue(self.reading.next_mark_shown(), "the message must wait for the reader")

    def assert_nothing_moves(self, seconds=1.5):
        before = self.watch.count()
        time.sleep(seconds)
        self.assertEqual(self.watch.since(before), [], "nothing may move")
