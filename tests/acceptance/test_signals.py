"""How the reader ends when the system asks it to, whatever window is open,
and where a notice shown at start-up opens."""

import os
import signal
import subprocess
import tempfile
import unittest

import readingview as view
from acceptancecase import AcceptanceCase
from readingview import settle
from xsession import store_name, wait_until

TITLE_MENU_SIZE = (300, 300)


class EndSignals(AcceptanceCase):
    def assert_ends_cleanly(self, which):
        self.reader.process.send_signal(which)
        try:
            self.reader.process.wait(10)
        except subprocess.TimeoutExpired:
            self.reader.process.kill()
            self.reader.process.wait(5)
            raise AssertionError(f"the reader still runs 10 s after {which.name}") from None
        self.assertEqual(self.reader.process.returncode, 0, self.reader.errors())

    def test_an_end_signal_in_the_reader_settings_ends_the_program_and_keeps_the_place(self):
        story = self.story({1: [f"8,0,,第{i}。" for i in range(1, 6)]})
        first = self.start(story, {"Chapter_no": 1, "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        self.advance_once("第2。")
        self.advance_once("第3。")
        settings = self.dialog(lambda: self.reading.key("F2"), view.SETTINGS)
        self.assert_ends_cleanly(signal.SIGTERM)
        self.assertEqual(first.settings().get("Chapter_no"), "1")
        marks = os.path.splitext(first.store_path)[0] + ".readmarks"
        self.assertTrue(os.path.exists(marks), "the place is kept beside the store")
        settings.wait_gone()

        # The next start offers to go on from the message where it ended.
        self.start(story, home=first.home)
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        before = self.watch.count()
        self.reading.key("End")
        self.wait_for_waiting_message("第3。")
        self.assertEqual(self.watch.since(before)[-1], "第3。")

    def test_an_end_signal_in_the_dialogs_of_the_prologue_ends_the_program(self):
        story = self.story({0: ["8,0,,前。", "C", "8,0,,名の後。"]})
        for which, title in ((signal.SIGHUP, view.NAME_DIALOG), (signal.SIGINT, view.SETTINGS)):
            with self.subTest(signal=which.name, dialog=title):
                self.start(story)
                self.new_game()
                self.wait_for_waiting_message("前。")
                name = self.dialog(lambda: self.reading.key("Return"), view.NAME_DIALOG)
                if title == view.SETTINGS:
                    # OK on the name, then the prologue's end opens the
                    # reader settings.
                    name.focus()
                    self.server.key("Return")
                    self.wait_for_waiting_message("名の後。")
                    self.dialog(lambda: self.reading.key("Return"), view.SETTINGS)
                settle(0.3)
                self.assert_ends_cleanly(which)

    def test_an_end_signal_at_the_prologues_end_keeps_its_last_message_to_go_on_from(self):
        story = self.story({0: ["8,0,,前。", "8,0,,後。"], 1: ["8,0,,一章。"]})
        first = self.start(story, {"Message_speed": 3})
        self.new_game()
        self.wait_for_waiting_message("前。")
        self.advance_once("後。")
        self.dialog(lambda: self.reading.key("Return"), view.SETTINGS)
        self.assert_ends_cleanly(signal.SIGTERM)
        # The settings closed so change nothing, the progress included.
        self.assertNotIn("Chapter_no", first.settings())

        self.start(story, home=first.home)
        self.new_game()
        self.wait_for_waiting_message("前。")
        self.reading.key("End")
        self.wait_for_waiting_message("後。")
        self.dialog(lambda: self.reading.key("Return"), view.SETTINGS)

    def test_an_end_signal_ends_a_warped_reading_at_a_fault_on_its_first_lines(self):
        story = self.story({1: ["A", "4,0", "3,abc", "8,0,,届かない。"]})
        for line in (1, 3):
            with self.subTest(line=line):
                self.start(story, arguments=("--warp", f"dat/r01:{line}"))
                wait_until(lambda: "Run-time error" in self.reader.errors(), what="the run-time error")
                self.server.window(view.READING_WINDOW)
                settle(0.5)
                self.reader.process.send_signal(signal.SIGTERM)
                try:
                    self.reader.process.wait(10)
                except subprocess.TimeoutExpired:
                    raise AssertionError("the reader still runs 10 s after SIGTERM") from None
                # The error box closed as its OK closes it: the program ends
                # as after a run-time error.
                self.assertEqual(self.reader.process.returncode, 1, self.reader.errors())

    def test_an_end_signal_in_the_reader_settings_of_a_warped_reading_ends_it(self):
        # No title menu behind it: the reading window is the program's main
        # window, and the reading is on the stack under the dialog.
        story = self.story({1: ["8,0,,一。", "8,0,,二。"]})
        self.start(story, arguments=("--clipboard", "--warp", "dat/r01:2"))
        self.reading = view.ReadingView(self.server, self.server.window(view.READING_WINDOW))
        self.wait_for_waiting_message("二。")
        self.dialog(lambda: self.reading.key("F2"), view.SETTINGS)
        self.assert_ends_cleanly(signal.SIGTERM)


class StartUpNotices(AcceptanceCase):
    def test_a_notice_at_start_up_opens_above_the_title_menu_with_the_keys(self):
        story = self.story({0: ["8,0,,序。"]})
        # A store that is no file: the reader says so and reads on.
        home = tempfile.mkdtemp(prefix="home-", dir=self.work)
        os.makedirs(os.path.join(home, "config", "mirvane", "stories", store_name(story)))
        self.start(story, home=home)
        # Both windows have the program's name for a title.
        title = self.server.window(view.TITLE_MENU, size=TITLE_MENU_SIZE)
        title.base_width = 300
        notice = wait_until(lambda: next((w for w in self.server.windows()
                                          if w.title == "Veldrana" and (w.width, w.height) != TITLE_MENU_SIZE),
                                         None), what="the notice")
        settle(0.5)
        order = [w.handle.id for w in self.server.windows()]
        self.assertGreater(order.index(notice.handle.id), order.index(title.handle.id),
                           "the notice must stand above the title menu")
        transient = notice.handle.get_wm_transient_for()
        self.assertEqual(transient.id if transient else None, title.handle.id,
                         "the notice belongs to the title menu")
        # It has the keys: Enter closes it, and the title menu takes them again.
        self.server.key("Return")
        notice.wait_gone()
        self.title_menu = title
        self.new_game()
        self.wait_for_waiting_message("序。")


if __name__ == "__main__":
    unittest.main()
