"""What the message area shows, cell by cell, for characters that are not
plain text of the code page: a hero's name outside the BMP, and control
characters in a story's line."""

import unittest

from acceptancecase import AcceptanceCase
from readingview import settle

CELL = (16, 18)


class MessageCells(AcceptanceCase):
    def inked_cells(self, count):
        """Which of the first count cells of the first line show ink."""
        text = self.reading.text()
        factor = self.reading.factor
        width, height = CELL[0] * factor, CELL[1] * factor
        inked = []
        for cell in range(count):
            box = text.crop((cell * width, 0, (cell + 1) * width, height))
            inked.append(any(pixel != (255, 255, 255) for pixel in box.getdata()))
        return inked

    def test_a_name_outside_the_bmp_is_one_cell_and_a_control_character_a_blank_one(self):
        story = self.story({1: ["8,1,＠,＠あ", "8,1,A,a\0b", "8,1,A,c\x1bd"]})
        self.start(story, {"Chapter_no": 1, "Chara_nm": "𠮷", "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("𠮷\n𠮷あ")
        settle(0.5)
        # "𠮷" and "あ", then nothing: not "?", "?" and "あ".
        self.assertEqual(self.inked_cells(4), [True, True, False, False])

        for expected in ("A\na\0b", "A\nc\x1bd"):
            self.reading.key("Return")
            self.wait_for_waiting_message(expected)
            settle(0.5)
            # The control character's cell stays blank between its neighbours.
            self.assertEqual(self.inked_cells(4), [True, False, True, False], repr(expected))


if __name__ == "__main__":
    unittest.main()
