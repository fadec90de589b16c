"""A key held down over a step of the reading, repeating as the window
system repeats it, into the dialogs that the step opens."""

import time
import unittest

import readingview as view
from acceptancecase import AcceptanceCase
from xsession import wait_until

PROLOGUE = ["3,1", "8,0,,一つ目。", "8,0,,二つ目。", "C", "8,1,＠,私の名前は＠。", "8,0,,序章の終わり。"]
# Long past the server's first repeat (660 ms) at 25 repeats a second.
REPEATING = 1.5


class KeysHeldIntoDialogs(AcceptanceCase):
    def hold_until(self, key, title):
        """Holds the key down in the reading window until the dialog opens,
        and on for a while of repeats; returns the dialog, still held."""
        self.reading.window.focus()
        self.server.press(key)
        self.addCleanup(self.server.release, key)
        dialog = self.server.window(title)
        time.sleep(REPEATING)
        return dialog

    def let_go(self, key):
        """Lets the key go as a hand does, a moment before the next press:
        a press in the very millisecond of the release is what the window
        system's repeat looks like."""
        self.server.release(key)
        time.sleep(0.1)

    def assert_still_open(self, title):
        self.assertIn(title, [w.title for w in self.server.windows()],
                      "the repeats of a key held from before must not close the dialog")

    def test_enter_held_answers_neither_the_name_question_nor_the_settings(self):
        self.start(self.story({0: PROLOGUE}))
        self.new_game()
        self.wait_for_waiting_message("一つ目。")

        self.hold_until("Return", view.NAME_DIALOG)
        self.assert_still_open(view.NAME_DIALOG)
        self.let_go("Return")
        self.assertNotIn("Chara_nm", self.reader.settings())
        # A fresh key types into the box and a fresh Enter answers.
        self.server.key("k")
        self.server.key("Return")
        self.server.no_window(view.NAME_DIALOG)
        self.wait_for_waiting_message("k\n私の名前はk。")
        self.assertEqual(self.reader.settings().get("Chara_nm"), "k")

        # Held again, Enter reads on to the prologue's end, where the
        # settings open; the progress is written only once they close.
        self.hold_until("Return", view.SETTINGS)
        self.assert_still_open(view.SETTINGS)
        self.let_go("Return")
        self.assertNotEqual(self.reader.settings().get("Chapter_no"), "1")
        self.server.key("Return")
        self.server.no_window(view.SETTINGS)
        wait_until(lambda: self.reader.settings().get("Chapter_no") == "1", what="the progress written")

    def test_space_held_types_nothing_into_the_name_box(self):
        self.start(self.story({0: PROLOGUE}))
        self.new_game()
        self.wait_for_waiting_message("一つ目。")

        self.hold_until("space", view.NAME_DIALOG)
        self.let_go("space")
        # The offered name is still selected, so the fresh key replaces it.
        self.server.key("k")
        self.server.key("Return")
        self.server.no_window(view.NAME_DIALOG)
        self.assertEqual(self.reader.settings().get("Chara_nm"), "k")


if __name__ == "__main__":
    unittest.main()
