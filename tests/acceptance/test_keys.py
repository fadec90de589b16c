"""One key, one step: the reader's keys through the window system."""

import time
import unittest

from acceptancecase import AcceptanceCase
from story import numbered_messages
import readingview as view
from readingview import settle


def text(chapter, number):
    return f"{chapter}章{number}番目の台詞。"


class OneKeyOneStep(AcceptanceCase):
    def read_with(self, keys, settings):
        story = self.story({1: numbered_messages(len(keys) + 1, chapter=1)})
        self.start(story, {"Chapter_no": 1, **settings})
        self.load_chapter(1)
        self.wait_for_waiting_message(text(1, 1))
        for number, (key, modifiers) in enumerate(keys, start=2):
            with self.subTest(key=key, modifiers=modifiers, message=number):
                self.advance_once(text(1, number), key, modifiers)

    KEYS = [("Return", ()), ("space", ()), ("KP_Enter", ()), ("Return", ("Shift_L",)), ("space", ("Shift_L",)),
            ("Return", ())]

    def test_each_key_advances_once_at_every_speed(self):
        for speed in (3, 0, 2):
            with self.subTest(speed=speed):
                self.read_with(self.KEYS[:4], {"Message_speed": speed, "Message_type": 0})
                self.reader.close()

    def test_each_key_advances_once_with_automatic_advance(self):
        # The delay is long enough that only the keys advance here.
        self.read_with(self.KEYS, {"Message_speed": 3, "Message_type": 1, "Message_timer": 10})

    def test_other_keys_change_nothing_and_focus_moves_do_not_matter(self):
        story = self.story({0: numbered_messages(4)})
        self.start(story)
        self.new_game()
        self.wait_for_waiting_message(text(0, 1))
        for key in ("a", "Escape", "Tab", "Down", "Right", "BackSpace"):
            self.reading.key(key)
        self.assert_nothing_moves()
        # Whichever control Tab left the focus on, Enter advances once.
        self.advance_once(text(0, 2))
        self.reading.key("Tab")
        self.advance_once(text(0, 3), "space")
        self.reading.key("Tab")
        self.reading.key("Tab")
        self.advance_once(text(0, 4))

    def test_keys_while_next_mark_is_hidden_do_nothing_then_or_later(self):
        long_line = "長" * 30
        story = self.story({0: [
            "8,0,,一番目。",
            f"8,0,,{long_line}",  # typed at 50 ms a character: 1.5 s
            "0,2",
            "8,0,,二の後。",
            "1,hold.wav",
            "8,0,,音の後。",
        ]}, sounds={"hold.wav": 2.0})
        # A new game types at the default speed, 100 ms a character.
        self.start(story)
        self.new_game()
        self.wait_for_waiting_message("一番目。")
        before = self.watch.count()
        self.reading.key("Return")
        # Keys while the line types.
        time.sleep(0.4)
        for _ in range(3):
            self.server.key("Return")
            self.server.key("space")
        self.wait_for_waiting_message(long_line)
        settle()
        self.assertEqual(self.watch.since(before), [long_line])
        # Keys during the pause.
        before = self.watch.count()
        self.reading.key("Return")
        time.sleep(0.5)
        for _ in range(3):
            self.server.key("Return")
        self.wait_for_waiting_message("二の後。")
        settle()
        self.assertEqual(self.watch.since(before), ["二の後。"])
        # Keys while a sound holds the reading.
        before = self.watch.count()
        self.reading.key("Return")
        time.sleep(0.5)
        for _ in range(3):
            self.server.key("Return")
        self.wait_for_waiting_message("音の後。")
        settle()
        self.assertEqual(self.watch.since(before), ["音の後。"])

    def test_enter_held_down_advances_each_time_next_mark_shows(self):
        story = self.story({1: numbered_messages(30, chapter=1)})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message(text(1, 1))
        self.reading.window.focus()
        self.server.key("Return", hold=1.5)
        settle()
        shown = self.watch.all()
        # Every message in order, none twice: repeats only come when "▼" shows.
        self.assertEqual(shown, [text(1, n) for n in range(1, len(shown) + 1)])
        self.assertGreater(len(shown), 2, "a held key repeats")


if __name__ == "__main__":
    unittest.main()
