"""The reading loop as a reader meets it: dialogs on the way, timers, the
typing pace, sounds, closing, skipping and copying."""

import time
import unittest

import readingview as view
from acceptancecase import AcceptanceCase
from readingview import settle
from xsession import wait_until

NAME_DIALOG_OK = (388, 28)
SETTINGS_OK = (150, 276)
SETTINGS_FASTEST = (40, 40)


def yardstick_story():
    """Ten characters at 50 ms each: the yardstick of every timing here."""
    return ["8,0,,始め。", "8,0,,一二三四五六七八九十"]


class Dialogs(AcceptanceCase):
    def name_question_then_messages(self, close):
        story = self.story({0: ["8,0,,前。", "C", "8,1,＠,名の後一。", "8,1,＠,名の後二。", "8,1,＠,名の後三。"]})
        self.start(story)
        self.new_game()
        self.wait_for_waiting_message("前。")
        dialog = self.dialog(lambda: self.reading.key("Return"), view.NAME_DIALOG)
        close(dialog)
        hero = "ルシファー"
        self.wait_for_waiting_message(f"{hero}\n名の後一。")
        # The message after the question waits, and so does each after it.
        settle(2.0)
        self.assertEqual(self.watch.all()[-1], f"{hero}\n名の後一。")
        self.advance_once(f"{hero}\n名の後二。")
        self.advance_once(f"{hero}\n名の後三。", "space")

    def test_messages_wait_after_the_name_question_closed_by_enter(self):
        def by_enter(dialog):
            dialog.focus()
            self.server.key("Return")
        self.name_question_then_messages(by_enter)

    def test_messages_wait_after_the_name_question_closed_by_a_click(self):
        self.name_question_then_messages(lambda dialog: dialog.click_at(*NAME_DIALOG_OK))

    def prologue_end_then_next_chapter(self, close):
        story = self.story({0: ["8,0,,序の終わり。"], 1: ["8,0,,一章の一。", "8,0,,一章の二。"]})
        self.start(story, {"Chapter_no": 3})
        self.new_game()
        self.wait_for_waiting_message("序の終わり。")
        dialog = self.dialog(lambda: self.reading.key("Return"), view.SETTINGS)
        # The progress is written after the dialog: a stored 3 is still there.
        self.assertEqual(self.reader.settings().get("Chapter_no"), "3")
        close(dialog)
        self.wait_for_waiting_message("一章の一。")
        self.assertEqual(self.reader.settings().get("Chapter_no"), "1")
        settle()
        self.assertEqual(self.watch.all()[-1], "一章の一。")
        self.advance_once("一章の二。")

    def test_settings_at_the_prologue_end_closed_by_enter(self):
        def by_enter(dialog):
            dialog.focus()
            self.server.key("Return")
        self.prologue_end_then_next_chapter(by_enter)

    def test_settings_at_the_prologue_end_closed_by_a_click(self):
        self.prologue_end_then_next_chapter(lambda dialog: dialog.click_at(*SETTINGS_OK))

    def test_fastest_chosen_while_a_message_types_shows_the_rest_at_once(self):
        long_line = "遅" * 30  # 4.5 s at the slowest speed
        story = self.story({1: ["8,0,,始め。", f"8,0,,{long_line}"]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 2})
        self.load_chapter(1)
        self.wait_for_waiting_message("始め。", timeout=30)
        self.reading.key("Return")
        time.sleep(0.6)
        dialog = self.open_settings()
        dialog.click_at(*SETTINGS_FASTEST)
        time.sleep(0.2)
        dialog.click_at(*SETTINGS_OK)
        closed = time.monotonic()
        self.wait_for_waiting_message(long_line, timeout=10)
        self.assertLess(time.monotonic() - closed, 1.5, "the rest of the message shows at once")
        self.assertEqual(self.reader.settings().get("Message_speed"), "3")


class Timing(AcceptanceCase):
    def time_advance(self, expected, key="Return"):
        """Seconds from the key to the next message typed out."""
        before = self.watch.count()
        self.reading.key(key)
        start = time.monotonic()
        wait_until(lambda: self.watch.count() > before, 30, interval=0.005, what=repr(expected))
        elapsed = self.watch.texts[before][0] - start
        # The clipboard holds what shows: a line past the clip is cut.
        self.assertTrue(expected.startswith(self.watch.since(before)[0]), self.watch.since(before))
        self.reading.wait_for_next_mark()
        settle(0.5)
        self.assertEqual(len(self.watch.since(before)), 1)
        return elapsed

    def test_typing_pace_holds_at_each_speed(self):
        past_the_clip = "端" * 45  # 35 cells show; the rest still take their pauses
        story = self.story({1: yardstick_story() + [
            "8,0,,十文字をもう一度書く",
            f"8,0,,{past_the_clip}",
            "8,0,,二行目まで,二行目の五",
        ]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 0})
        self.load_chapter(1)
        self.wait_for_waiting_message("始め。")
        yardstick = self.time_advance("一二三四五六七八九十")
        # Sleeps only ever last longer than asked: a pace faster than 50 ms
        # a character is wrong on any machine.
        self.assertGreaterEqual(yardstick, 0.45)
        ratios = {
            "the same ten characters": self.time_advance("十文字をもう一度書く") / yardstick,
            "45 characters": self.time_advance(past_the_clip) / yardstick,
            "two lines of 15": self.time_advance("二行目まで\n二行目の五") / yardstick,
        }
        expected = {"the same ten characters": 1.0, "45 characters": 4.5, "two lines of 15": 1.5}
        for what, ratio in ratios.items():
            with self.subTest(what):
                self.assertAlmostEqual(ratio, expected[what], delta=expected[what] * 0.35 + 0.2,
                                       msg=f"{what}: {ratio:.2f} × the yardstick of {yardstick:.3f} s")

    def test_a_paced_character_is_seen_during_its_pause(self):
        """Each character reaches the screen as it is typed, and stays there
        through the pause after it: it is not held back until the pause is
        over."""
        story = self.story({1: ["8,0,,始め。", "8,0,,一二三四五六七八"]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 2})
        self.load_chapter(1)
        self.wait_for_waiting_message("始め。", timeout=30)

        def ink():
            return sum(1 for pixel in self.reading.text().getdata() if min(pixel) < 128)

        self.reading.key("Return")
        pressed = time.monotonic()
        # (time, ink) at each change of the text area: the message before,
        # then the cleared area and one more character at each step up.
        changes = []
        while time.monotonic() - pressed < 2.0:
            now, seen = time.monotonic(), ink()
            if not changes or seen != changes[-1][1]:
                changes.append((now, seen))
        typed = [moment for (moment, seen), (_, before) in zip(changes[1:], changes) if seen > before]
        # The area is cleared and the first character typed one right after
        # the other: the two may reach the screen together.
        if len(changes) > 1 and changes[1][1] > 0:
            typed.insert(0, changes[1][0])
        self.assertGreaterEqual(len(typed), 6, changes)
        pace = (typed[-1] - typed[0]) / (len(typed) - 1)
        self.assertGreater(pace, 0.12, "150 ms a character at the slowest speed")
        # The first character is there at once, not a pause later.
        self.assertLess(typed[0] - pressed, 0.5 * pace, changes)

    def test_a_waiting_sound_holds_the_reading_for_its_length(self):
        story = self.story({1: yardstick_story() + ["1,hold.wav", "8,0,,一二三四五六七八九十"]},
                           sounds={"hold.wav": 2.0})
        self.start(story, {"Chapter_no": 1, "Message_speed": 0, "Sound_use": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("始め。")
        yardstick = self.time_advance("一二三四五六七八九十")
        # Two seconds of sound are four yardsticks, and the message one more.
        ratio = self.time_advance("一二三四五六七八九十") / yardstick
        self.assertAlmostEqual(ratio, 5.0, delta=1.6, msg=f"{ratio:.2f} × {yardstick:.3f} s")

    def test_next_chapter_opens_one_second_after_a_chapter_end(self):
        story = self.story({0: yardstick_story(), 1: ["8,0,,一章。"], 2: ["8,0,,二章。"]})
        self.start(story, {"Message_speed": 0, "Chapter_no": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("一章。")
        # The yardstick is typed in chapter 2's place: measured first in a
        # reading of its own.
        gap = self.time_advance("二章。")
        # One second, then three characters at 50 ms.
        self.assertGreaterEqual(gap, 1.0)
        self.assertLess(gap, 3.0)
        self.assertEqual(self.reader.settings().get("Chapter_no"), "2")

    def test_enter_during_an_automatic_wait_advances_at_once(self):
        story = self.story({1: ["8,0,,一。", "8,0,,二。", "8,0,,三。"]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3, "Message_type": 1, "Message_timer": 4})
        self.load_chapter(1)
        self.wait_for_waiting_message("一。")
        elapsed = self.time_advance("二。")
        self.assertLess(elapsed, 4 * 0.5, "Enter does not wait for the delay")
        # Left alone, the message goes on after its full delay.
        wait_until(lambda: self.watch.all()[-1] == "三。", 15)
        self.assertGreaterEqual(self.watch.texts[-1][0] - self.watch.texts[-2][0], 3.8)

    def test_a_stage_click_lets_the_full_delay_run_again_from_ok(self):
        story = self.story({1: ["8,0,,一。", "8,0,,二。"]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3, "Message_type": 1, "Message_timer": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("一。")
        time.sleep(1.5)
        dialog = self.open_settings()
        time.sleep(3.0)  # longer than the delay: the dialog holds it
        self.assertEqual(self.watch.all()[-1], "一。")
        dialog.click_at(*SETTINGS_OK)
        closed = time.monotonic()
        wait_until(lambda: self.watch.all()[-1] == "二。", 15)
        waited = time.monotonic() - closed
        self.assertGreaterEqual(waited, 2.7, "the full delay runs from OK")
        self.assertLess(waited, 6.0)


class Closing(AcceptanceCase):
    def close_and_check(self, story, settings, moment):
        self.start(story, {"Chapter_no": 1, **settings})
        self.load_chapter(1)
        moment()
        stored = open(self.reader.store_path, "rb").read()
        shown = self.watch.count()
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        time.sleep(2.5)
        self.assertTrue(self.reader.running(), self.reader.errors())
        self.assertEqual(open(self.reader.store_path, "rb").read(), stored, "nothing more is written")
        self.assertEqual(self.watch.count(), shown, "nothing more is read")
        self.assertEqual(self.reader.errors().count("veldrana:"), 0, self.reader.errors())
        # The title menu is there, and takes keys.
        self.server.window(view.TITLE_MENU)

    def test_closing_while_a_message_types(self):
        story = self.story({1: ["8,0,,一。", "8,0,," + "長" * 30, "8,0,,後。"]})

        def while_typing():
            self.wait_for_waiting_message("一。")
            self.reading.key("Return")
            time.sleep(0.7)
        self.close_and_check(story, {"Message_speed": 0}, while_typing)

    def test_closing_during_a_pause(self):
        story = self.story({1: ["8,0,,一。", "0,3", "8,0,,後。"]})

        def in_the_pause():
            self.wait_for_waiting_message("一。")
            self.reading.key("Return")
            time.sleep(0.7)
        self.close_and_check(story, {"Message_speed": 3}, in_the_pause)

    def test_closing_between_chapters(self):
        story = self.story({1: ["8,0,,一章の終わり。"], 2: ["8,0,,二章。"]})
        self.start(story, {"Message_speed": 3, "Chapter_no": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("一章の終わり。")
        self.reading.key("Return")
        # The chapter's end writes the progress, then each reader setting in
        # turn, Sound_use last: the store is compared once all are written.
        wait_until(lambda: self.reader.settings().get("Chapter_no") == "2"
                   and "Sound_use" in self.reader.settings(), what="the progress and the settings")
        stored = open(self.reader.store_path, "rb").read()
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        time.sleep(2.0)
        self.assertEqual(open(self.reader.store_path, "rb").read(), stored)
        self.assertNotIn("二章。", self.watch.all())
        self.assertTrue(self.reader.running())


class SkipAndCopy(AcceptanceCase):
    def test_ctrl_shift_held_skips_and_let_go_stops(self):
        # Messages never read: Ctrl alone would stop at the first of them,
        # Ctrl+Shift skips them too.
        story = self.story({1: [f"8,0,,第{i}。" for i in range(1, 80)]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 0})
        self.load_chapter(1)
        self.wait_for_waiting_message("第1。")
        self.reading.window.focus()
        self.server.press("Shift_L")
        self.server.press("Control_L")
        time.sleep(2.0)
        self.server.release("Control_L")
        self.server.release("Shift_L")
        time.sleep(0.3)
        skipped = self.watch.count()
        self.assertGreater(skipped, 3, "Ctrl+Shift held skips")
        self.reading.wait_for_next_mark()
        self.assert_nothing_moves(1.5)
        self.assertEqual(self.watch.all(), [f"第{i}。" for i in range(1, skipped + 1)])
        self.advance_once(f"第{skipped + 1}。")

    def test_ctrl_c_copies_the_waiting_message_and_nothing_moves(self):
        story = self.story({0: ["8,1,ミレイユ,写す台詞。,二行目。", "8,0,,次。"]})
        self.start(story, arguments=())
        self.new_game()
        self.reading.wait_for_next_mark()
        before = self.reading.window.grab()
        self.reading.key("c", ("Control_L",))
        wait_until(lambda: self.watch.count() >= 1, what="the copy")
        settle()
        self.assertEqual(self.watch.all(), ["ミレイユ\n写す台詞。\n二行目。"])
        self.assertEqual(self.reading.window.grab().tobytes(), before.tobytes(), "nothing moves")


if __name__ == "__main__":
    unittest.main()
