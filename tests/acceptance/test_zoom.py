"""The windows at --zoom 2 take the keys as at 1 and show where the focus
is, as the screen shows it; the full-screen key presses no button."""

import readingview as view
from acceptancecase import AcceptanceCase
from readingview import ReadingView, settle
from xsession import wait_until

PROFILE = "Profile"
ABOUT = (2 + 36, 279 + 9)  # the title menu's button of the profile
LOAD = (126 + 21, 141 + 14)

# Controls in their windows' pixels at 1: left, top, width, height.
FASTEST = (24, 32, 57, 17)
MANUAL = (24, 80, 105, 17)
DELAY = (24 + 232, 80, 17, 17)
SOUND_ON = (32, 128, 57, 17)
CLOSE = (264, 464, 129, 25)


def chapter_button(top):
    return (8, top, 285, 25)


def ring_round(image, control, factor):
    """Whether the focus ring (2 pixels black outside, 2 white inside, at
    1) lies round the control, at the window's factor: looked for across
    its left edge and its top edge, in the middle of each."""
    x, y, width, height = control

    def across(points):
        pixels = [image.getpixel(point) for point in points]
        return [p for p in pixels[:2 * factor]] == [(0, 0, 0)] * (2 * factor) \
            and [p for p in pixels[2 * factor:]] == [(255, 255, 255)] * (2 * factor)

    middle_y = (y + height // 2) * factor
    middle_x = (x + width // 2) * factor
    return across([((x - 4) * factor + i, middle_y) for i in range(4 * factor)]) \
        and across([(middle_x, (y - 4) * factor + i) for i in range(4 * factor)])


class ZoomedWindows(AcceptanceCase):
    screen = (1920, 1200)

    def start_at(self, zoom, story_folder, settings):
        self.start(story_folder, settings, arguments=("--clipboard", "--zoom", str(zoom)))

    def reader_settings_at(self, zoom, settings=None):
        story = self.story({1: ["8,0,,一章。", "8,0,,二。"]})
        self.start_at(zoom, story, {"Chapter_no": 2, "Message_speed": 3, **(settings or {})})
        self.load_chapter(1)
        self.wait_for_waiting_message("一章。")
        dialog = self.dialog(lambda: self.reading.key("F2"), view.SETTINGS)
        self.assertEqual(self.reading.factor, zoom)
        return dialog

    def assert_ring_round(self, window, control, what):
        wait_until(lambda: ring_round(window.grab(), control, window.factor), what=f"the focus ring round {what}")

    def test_reader_settings_by_arrows_and_tab_at_each_zoom(self):
        # Left on the options selects the one before; Right the next one;
        # Down on the delay raises it; Tab goes from group to group.
        keys = ["Left", "Tab", "Right", "Tab", "Down", "Down", "Tab", "Right"]
        for zoom in (1, 2):
            with self.subTest(zoom=zoom):
                try:
                    self.reader_settings_at(zoom, {"Message_speed": 0})
                    for key in keys:
                        self.server.key(key)
                    self.server.key("Return")
                    self.server.no_window(view.SETTINGS)
                    stored = self.reader.settings()
                    self.assertEqual({k: stored.get(k) for k in ("Message_speed", "Message_type", "Message_timer",
                                                                 "Sound_use")},
                                     {"Message_speed": "3", "Message_type": "1", "Message_timer": "5",
                                      "Sound_use": "0"})
                finally:
                    self.reader.close()

    def test_reader_settings_ring_follows_tab_at_zoom_2(self):
        dialog = self.reader_settings_at(2)
        self.assert_ring_round(dialog, FASTEST, "the selected speed, which has the focus")
        for control, what in ((MANUAL, "the advance mode"), (DELAY, "the delay"), (SOUND_ON, "the sound")):
            self.server.key("Tab")
            self.assert_ring_round(dialog, control, what)
        self.server.key("Tab", ("Shift_L",))
        self.assert_ring_round(dialog, DELAY, "the delay again, by Shift+Tab")

    def test_chapter_select_ring_goes_round_and_enter_starts_the_focused_chapter_at_zoom_2(self):
        story = self.story({1: ["8,0,,一章。"], 2: ["8,0,,二章。"]})
        self.start_at(2, story, {"Chapter_no": 2, "Message_speed": 3})
        select = self.server.window_opened_by(lambda: self.title_menu.click_at(*LOAD), title=view.CHAPTER_SELECT)
        select.base_width = 300
        self.assertEqual(select.factor, 2)
        select.focus()
        tops = self.CHAPTER_BUTTON_TOPS
        self.assert_ring_round(select, chapter_button(tops[1]), "chapter 1")
        # Tab goes round from BACK to the first chapter again; Down goes on
        # as Tab does.
        for key, top, what in (("Tab", tops[2], "chapter 2"), ("Tab", 264, "BACK"), ("Tab", tops[1], "chapter 1"),
                               ("Down", tops[2], "chapter 2")):
            self.server.key(key)
            self.assert_ring_round(select, chapter_button(top), what)
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            lambda: self.server.key("Return"), title=view.READING_WINDOW))
        self.wait_for_waiting_message("二章。")

    def open_profile(self, zoom):
        story = self.story({})
        self.start_at(zoom, story, {"Chapter_no": 5})
        profile = self.server.window_opened_by(lambda: self.title_menu.click_at(*ABOUT), title=PROFILE)
        profile.base_width = 400
        self.assertEqual(profile.factor, zoom)
        profile.focus()
        return profile

    def test_profile_close_shows_its_focus_after_tab_at_zoom_2(self):
        profile = self.open_profile(2)
        x, y, width, height = (v * 2 for v in CLOSE)
        before = profile.grab().crop((x, y, x + width, y + height))
        self.server.key("Tab")
        wait_until(lambda: profile.grab().crop((x, y, x + width, y + height)).tobytes() != before.tobytes(),
                   what="CLOSE to show its focus")

    def test_escape_closes_the_profile(self):
        for zoom in (1, 2):
            with self.subTest(zoom=zoom):
                try:
                    profile = self.open_profile(zoom)
                    self.server.key("Escape")
                    profile.wait_gone()
                    self.assertTrue(self.reader.running())
                finally:
                    self.reader.close()

    def assert_no_window_opens(self, title):
        before = {w.handle.id for w in self.server.windows() if w.title == title}
        settle()
        self.assertEqual({w.handle.id for w in self.server.windows() if w.title == title}, before)

    def test_alt_enter_presses_nothing_in_the_title_menu_and_the_chapter_select(self):
        # Alt+Enter is the reading window's full-screen key; Enter alone
        # still presses the focused button.
        for zoom in (1, 2):
            with self.subTest(zoom=zoom):
                try:
                    story = self.story({1: ["8,0,,一章。"]})
                    self.start_at(zoom, story, {"Chapter_no": 2, "Message_speed": 3})
                    self.title_menu.focus()
                    self.server.key("Return", ("Alt_L",))
                    self.assert_no_window_opens(view.READING_WINDOW)
                    select = self.server.window_opened_by(lambda: self.title_menu.click_at(*LOAD),
                                                          title=view.CHAPTER_SELECT)
                    select.focus()
                    self.server.key("Return", ("Alt_L",))
                    self.server.key("KP_Enter", ("Alt_L",))
                    self.assert_no_window_opens(view.READING_WINDOW)
                    self.reading = ReadingView(self.server, self.server.window_opened_by(
                        lambda: self.server.key("Return"), title=view.READING_WINDOW))
                    self.wait_for_waiting_message("一章。")
                finally:
                    self.reader.close()

    def error_box_at(self, zoom):
        """The box of the run-time error a missing background raises."""
        story = self.story({1: ["3,77", "8,0,,届かない。"]}, name="missing-background")
        self.start_at(zoom, story, {"Chapter_no": 2, "Message_speed": 3})
        self.load_chapter(1)
        known = {self.title_menu.handle.id, self.reading.window.handle.id}
        box = wait_until(lambda: next((w for w in self.server.windows()
                                       if w.title == "Veldrana" and w.handle.id not in known), None),
                         what="the error box")
        settle(0.5)
        return box.now()

    def test_error_box_is_twice_as_large_at_zoom_2(self):
        sizes = {}
        red = {}
        for zoom in (1, 2):
            try:
                box = self.error_box_at(zoom)
                sizes[zoom] = (box.width, box.height)
                # The error icon is the only red in the box.
                red[zoom] = sum(1 for r, g, b in box.grab().getdata() if r > 180 and g < 80 and b < 80)
            finally:
                self.reader.close()
        self.assertGreater(red[1], 0, "the error icon must show")
        self.assertAlmostEqual(red[2] / red[1], 4.0, delta=0.8, msg=f"the icon at 2 must be twice as large: {red}")
        # Icon, text, lines and button all enlarged: the box is twice as
        # wide and twice as high, give or take the rounding of the text.
        for one, two, what in zip(sizes[1], sizes[2], ("wide", "high")):
            self.assertAlmostEqual(two / one, 2.0, delta=0.2,
                                   msg=f"the box at 2 must be twice as {what} as at 1: {sizes}")


if __name__ == "__main__":
    import unittest
    unittest.main()
