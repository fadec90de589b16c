"""Sound effects as the sound server hears them: what plays when the reader
skips, goes back, closes the window or switches sound off, and a server that
stops answering."""

import os
import signal
import tempfile
import time
import unittest

import readingview as view
from acceptancecase import PROGRAM, AcceptanceCase
from xsession import Reader, SoundServer, wait_until


class SoundEffects(AcceptanceCase):
    def test_ctrl_pressed_during_a_waiting_sound_reads_on(self):
        story = self.story({1: ["8,0,,一。", "1,long.wav", "8,0,,二。"]}, sounds={"long.wav": 6.0})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3, "Sound_use": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("一。")
        self.reading.key("Return")
        wait_until(lambda: self.sound.playing() > 0, 5, what="the waiting sound")
        time.sleep(0.5)
        self.reading.window.focus()
        self.server.press("Control_L")
        try:
            pressed = time.monotonic()
            wait_until(lambda: self.watch.all()[-1] == "二。", 10, interval=0.02, what="the message after the sound")
            self.assertLess(time.monotonic() - pressed, 2.0, "Ctrl does not let the sound hold the reading up")
        finally:
            self.server.release("Control_L")

    def test_going_back_before_a_sound_silences_it_and_reading_on_plays_it_once(self):
        story = self.story({1: ["8,0,,一。", "8,0,,二。", "2,long.wav", "8,0,,三。", "8,0,,四。"]},
                           sounds={"long.wav": 12.0})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3, "Sound_use": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("一。")
        self.advance_once("二。")
        self.advance_once("三。")
        wait_until(lambda: self.sound.playing() == 1, 5, what="the sound of line 3")
        # The history, then its first message chosen.
        self.reading.key("Prior")
        time.sleep(0.5)
        self.reading.key("Up")
        self.reading.key("Up")
        self.reading.key("Return")
        wait_until(lambda: self.reading.next_mark_shown() and self.reading.text() is not None, 5)
        wait_until(lambda: self.sound.playing() == 0, 3, what="silence back at the first message")
        self.reading.key("Return")
        wait_until(lambda: self.watch.all()[-1] == "二。", 5, what="the second message again")
        time.sleep(0.5)
        self.assertEqual(self.sound.playing(), 0, "the sound starts at its own line")
        self.reading.key("Return")
        wait_until(lambda: self.watch.all()[-1] == "三。", 5, what="the third message again")
        wait_until(lambda: self.sound.playing() == 1, 5, what="the sound once more")

    def sound_playing_on_at_second_message(self):
        story = self.story({1: ["8,0,,一。", "2,long.wav", "8,0,,二。"]}, sounds={"long.wav": 12.0})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3, "Sound_use": 1})
        self.load_chapter(1)
        self.wait_for_waiting_message("一。")
        self.advance_once("二。")
        wait_until(lambda: self.sound.playing() == 1, 5, what="the sound that plays on")

    def test_closing_the_reading_window_silences_its_sound(self):
        self.sound_playing_on_at_second_message()
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        wait_until(lambda: self.sound.playing() == 0, 3, what="silence once the window closed")

    def test_sound_switched_off_silences_the_sound_playing_on(self):
        self.sound_playing_on_at_second_message()
        self.dialog(lambda: self.reading.key("F2"), view.SETTINGS)
        # From the speed to the advance, the delay and the sound; Right
        # chooses off, Enter presses OK.
        for key in ("Tab", "Tab", "Tab", "Right", "Return"):
            self.server.key(key)
        self.server.no_window(view.SETTINGS)
        wait_until(lambda: self.reader.settings().get("Sound_use") == "0", 5, what="sound off stored")
        wait_until(lambda: self.sound.playing() == 0, 3, what="silence once sound is off")


class SoundServerThatStopsAnswering(AcceptanceCase):
    """Each test has a server of its own, which it stops."""

    def setUp(self):
        super().setUp()
        # A short folder: the server's socket path must fit its limit.
        self.own_folder = tempfile.mkdtemp(prefix="s", dir=self.work)
        self.own_sound = SoundServer(self.own_folder)
        self.addCleanup(lambda: self.own_sound.close())

    def start_at_first_message(self, chapter, sounds):
        story = self.story({1: chapter}, sounds=sounds)
        reader = Reader(self.server, PROGRAM, story, ("--clipboard",), {"Chapter_no": 1, "Message_speed": 3,
                                                                         "Sound_use": 1}, self.own_sound)
        self.readers.append(reader)
        self.reader = reader
        self.title_menu = self.server.window(view.TITLE_MENU)
        self.title_menu.base_width = 300
        self.load_chapter(1)
        self.wait_for_waiting_message("始め。")

    def seconds_to(self, expected):
        self.reading.key("Return")
        pressed = time.monotonic()
        wait_until(lambda: self.watch.all()[-1] == expected, 40, interval=0.02, what=repr(expected))
        self.reading.wait_for_next_mark(40)
        return time.monotonic() - pressed

    def test_sound_lines_hold_the_reading_no_longer_than_their_sound(self):
        self.start_at_first_message(["8,0,,始め。", "2,b.wav", "8,0,,二後。", "1,c.wav", "8,0,,一後。", "2,b.wav",
                                     "8,0,,終わり。"], {"b.wav": 2.0, "c.wav": 1.0})
        self.own_sound.freeze()
        self.assertLess(self.seconds_to("二後。"), 1.0, "a sound that plays on holds nothing")
        self.assertLess(self.seconds_to("一後。"), 2.0, "a sound that waits holds at most its own second")
        self.assertLess(self.seconds_to("終わり。"), 1.0)
        # The reader settings open, and say that no device is there.
        dialog = self.dialog(lambda: self.reading.key("F2"), view.SETTINGS)
        self.assertTrue(dialog)
        # The end signal is obeyed at once.
        ended = time.monotonic()
        self.reader.process.send_signal(signal.SIGTERM)
        self.reader.process.wait(10)
        self.assertLess(time.monotonic() - ended, 3.0)
        self.assertIn("veldrana: no sound:", self.reader.errors())
        self.assertNotIn("PulseAudioService", self.reader.errors())

    def test_a_server_gone_mid_reading_is_said_and_sounds_come_back_with_it(self):
        self.start_at_first_message(["8,0,,始め。", "2,b.wav", "8,0,,二後。", "1,c.wav", "8,0,,一後。", "2,b.wav",
                                     "8,0,,戻り。"], {"b.wav": 2.0, "c.wav": 1.0})
        self.assertLess(self.seconds_to("二後。"), 1.0)
        wait_until(lambda: self.own_sound.playing() == 1, 5, what="the first sound")
        self.own_sound.process.kill()
        self.own_sound.process.wait(5)
        self.assertLess(self.seconds_to("一後。"), 2.0)
        errors = self.reader.errors()
        self.assertEqual(errors.count("veldrana: no sound:"), 1, errors)
        self.assertNotIn("Stream error", errors)
        # A server at the same address again: the next sound is heard.
        self.own_sound = SoundServer(self.own_folder)
        time.sleep(4.0)
        self.assertLess(self.seconds_to("戻り。"), 1.0)
        wait_until(lambda: self.own_sound.playing() == 1, 5, what="the sound once the server is back")


if __name__ == "__main__":
    unittest.main()
