"""What the reader remembers from one start of the program to the next: the
messages read, which Ctrl skips and nothing more, and the place where a
chapter was left, to which End goes back."""

import os
import signal
import unittest

import readingview as view
from acceptancecase import AcceptanceCase
from readingview import settle
from xsession import wait_until

# Where the skip mark and the hint that End goes on stand, in the content's
# pixels.
CORNER_MARK = (476, 410, 120, 18)


class ReadMarksAcrossStarts(AcceptanceCase):
    def corner_mark_shown(self):
        corner = self.reading.crop(self.reading.window.grab(), CORNER_MARK)
        blue = sum(1 for pixel in corner.getdata()
                   if all(abs(a - b) < 40 for a, b in zip(pixel, view.NEXT_MARK_BLUE)))
        return blue >= 20

    def end_program(self):
        """Ends the reader as the system does at a logout, and waits."""
        self.reader.process.send_signal(signal.SIGTERM)
        self.reader.process.wait(20)

    def test_ctrl_stops_at_the_first_unread_message_and_end_goes_back_to_where_the_reader_stopped(self):
        story = self.story({1: [f"8,0,,第{i}。" for i in range(1, 9)]})
        # The story was read to its end before: chapter 1 is replayed, and
        # closes the window at its end.
        first = self.start(story, {"Chapter_no": 5, "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        self.assertFalse(self.corner_mark_shown(), "a first reading has no place to go on from")
        for i in range(2, 5):
            self.advance_once(f"第{i}。")
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        self.end_program()
        marks = os.path.splitext(first.store_path)[0] + ".readmarks"
        self.assertTrue(os.path.exists(marks), "the marks are kept beside the store")

        # The next start: Ctrl skips what was read and stops at the first
        # message that was not, though it is still held.
        second_start = self.watch.count()
        self.start(story, home=first.home)
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        wait_until(self.corner_mark_shown, what='the hint "End: 前回の続きへ"')
        self.reading.window.focus()
        self.server.press("Control_L")
        self.wait_for_waiting_message("第5。")
        settle(1.5)
        self.server.release("Control_L")
        self.assertEqual(self.watch.since(second_start), [f"第{i}。" for i in range(1, 6)])
        self.assertFalse(self.corner_mark_shown(), "the skip mark is out")
        at_first_unread = self.reading.window.grab()
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        self.end_program()

        # The third start: End, at the first message, lands on the message
        # where the window was closed, as a reading up to it showed it.
        third_start = self.watch.count()
        self.start(story, home=first.home)
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        wait_until(self.corner_mark_shown, what='the hint "End: 前回の続きへ"')
        self.reading.key("End")
        self.wait_for_waiting_message("第5。")
        settle()
        self.assertEqual(self.watch.since(third_start), ["第1。", "第5。"], "End passes the messages unseen")
        self.assertEqual(self.reading.window.grab().tobytes(), at_first_unread.tobytes())

        # Ctrl+Shift skips the unread messages too, to the chapter's end.
        self.reading.window.focus()
        self.server.press("Shift_L")
        self.server.press("Control_L")
        self.reading.window.wait_gone()
        self.server.release("Control_L")
        self.server.release("Shift_L")
        wait_until(lambda: self.watch.since(third_start)[2:] == ["第6。", "第7。", "第8。"],
                   what="the unread messages skipped")
        self.assertTrue(self.reader.running(), self.reader.errors())
        self.assertEqual(self.reader.errors().count("veldrana:"), 0, self.reader.errors())

    def test_end_in_a_new_game_goes_on_with_the_name_the_reader_gave(self):
        story = self.story({0: ["8,0,,0章1。", "C", "8,0,＠,0章2。", "8,0,＠,0章3。", "8,0,＠,0章4。"],
                            1: ["8,0,＠,1章1。"]})
        first = self.start(story, {"Message_speed": 3})
        self.new_game()
        self.wait_for_waiting_message("0章1。")
        name = self.dialog(lambda: self.reading.key("Return"), view.NAME_DIALOG)
        name.focus()
        for letter in "ken":
            self.server.key(letter)
        self.server.key("Return")
        self.wait_for_waiting_message("ken\n0章2。")
        self.advance_once("ken\n0章3。")
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        self.end_program()

        # A new game at the next start: End replays the name question
        # unasked, with the name given, and the prologue's end keeps it.
        self.start(story, home=first.home)
        self.new_game()
        self.wait_for_waiting_message("0章1。")
        wait_until(self.corner_mark_shown, what='the hint "End: 前回の続きへ"')
        self.reading.key("End")
        self.wait_for_waiting_message("ken\n0章3。")
        self.server.no_window(view.NAME_DIALOG, timeout=0.5)
        self.advance_once("ken\n0章4。")
        settings = self.dialog(lambda: self.reading.key("Return"), view.SETTINGS)
        settings.focus()
        self.server.key("Return")
        self.wait_for_waiting_message("ken\n1章1。")
        self.assertEqual(self.reader.settings().get("Chara_nm"), "ken")

    def test_the_place_outlasts_a_program_killed_in_the_middle_of_a_chapter(self):
        story = self.story({2: [f"8,0,,2章{i}。" for i in range(1, 7)]})
        first = self.start(story, {"Chapter_no": 5, "Message_speed": 3})
        self.load_chapter(2)
        self.wait_for_waiting_message("2章1。")
        for i in range(2, 5):
            self.advance_once(f"2章{i}。")
        # As the system's out-of-memory killer ends it: no window closes.
        self.reader.process.kill()
        self.reader.process.wait(10)

        self.start(story, home=first.home)
        self.load_chapter(2)
        self.wait_for_waiting_message("2章1。")
        wait_until(self.corner_mark_shown, what='the hint "End: 前回の続きへ"')
        self.reading.key("End")
        self.wait_for_waiting_message("2章4。")


if __name__ == "__main__":
    unittest.main()
