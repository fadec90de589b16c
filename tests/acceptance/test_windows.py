"""The main paths through every window, by mouse and by keys, and the
reading window's screen as the reader sees it."""

import json
import os
import subprocess
import tempfile
import time
import unittest

import readingview as view
import story
from acceptancecase import BUILD, AcceptanceCase
from readingview import ReadingView, settle
from xsession import AccessibilityBus, wait_until

NEW = (120 + 29, 113 + 10)
LOAD = (126 + 21, 141 + 14)
END = (126 + 21, 178 + 11)


class TitleMenuAndChapterSelect(AcceptanceCase):
    def test_new_by_a_click(self):
        story = self.story({0: ["8,0,,序。"]})
        self.start(story)
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            lambda: self.title_menu.click(*NEW), title=view.READING_WINDOW))
        self.wait_for_waiting_message("序。")

    def test_a_double_click_that_opens_or_closes_a_window_is_one_click(self):
        story = self.story({0: ["8,0,,序。", "8,0,,次。"]})
        self.start(story)
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            lambda: self.title_menu.double_click(*NEW), title=view.READING_WINDOW))
        self.wait_for_waiting_message("序。")
        settle()
        self.assertNotIn(view.SETTINGS, [w.title for w in self.server.windows()],
                         "the second click must not land on the stage")
        settings = self.open_settings()
        settings.double_click(150, 276)  # OK
        settings.wait_gone()
        settle()
        self.assertNotIn(view.SETTINGS, [w.title for w in self.server.windows()],
                         "the second click on OK must not open the dialog again")
        self.assertEqual(self.watch.all()[-1], "序。")
        self.advance_once("次。")

    def test_load_and_a_chapter_by_keys_and_back_by_escape(self):
        story = self.story({1: ["8,0,,鍵で一章。"]})
        self.start(story, {"Chapter_no": 1, "Message_speed": 3})

        def tab_then_enter():
            self.title_menu.focus()
            self.server.key("Tab")  # from New to Load
            self.server.key("Return")
        select = self.server.window_opened_by(tab_then_enter, title=view.CHAPTER_SELECT)

        def enter_on_the_first_chapter():
            select.focus()
            self.server.key("Return")
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            enter_on_the_first_chapter, title=view.READING_WINDOW))
        self.wait_for_waiting_message("鍵で一章。")
        self.reading.window.close_request()
        self.reading.window.wait_gone()
        select.focus()
        self.server.key("Escape")
        select.wait_gone()
        self.assertTrue(self.reader.running())

    def test_enter_presses_nothing_unseen_after_the_pointer_put_the_lit_button_out(self):
        story = self.story({1: ["8,0,,一章。"]})
        self.start(story, {"Chapter_no": 1})
        self.title_menu.focus()
        self.server.key("Tab")  # Load
        self.server.key("Tab")  # End
        settle()
        end_lit = self.title_menu.grab()
        # Over the bare background every button goes out; Enter then shows
        # End lit again instead of ending the program.
        self.title_menu.move_pointer(150, 40)
        wait_until(lambda: self.title_menu.grab() != end_lit, what="the buttons to go out")
        self.server.key("Return")
        wait_until(lambda: self.title_menu.grab() == end_lit, what="End to be lit again")
        settle()
        self.assertTrue(self.reader.running())
        self.server.key("Return")
        wait_until(lambda: not self.reader.running(), what="the program to end")
        self.assertEqual(self.reader.process.returncode, 0)

    def test_back_from_the_version_box_the_button_is_lit_and_enter_presses_it(self):
        story = self.story({1: ["8,0,,一章。"]})
        self.start(story, {"Chapter_no": 1})
        self.title_menu.focus()
        for _ in range(3):  # Load, End, Version info
            self.server.key("Tab")
        settle()
        version_lit = self.title_menu.grab()
        box = self.server.window_opened_by(lambda: self.server.key("Return"), title="ﾊﾞｰｼﾞｮﾝ情報")
        box.focus()
        self.server.key("Return")
        box.wait_gone()
        self.title_menu.focus()  # as a window manager gives it back
        wait_until(lambda: self.title_menu.grab() == version_lit, what="Version info lit again")
        box = self.server.window_opened_by(lambda: self.server.key("Return"), title="ﾊﾞｰｼﾞｮﾝ情報")
        self.assertTrue(self.reader.running())

    def test_end_by_a_click_ends_the_program(self):
        story = self.story({})
        self.start(story, {"Chapter_no": 1})
        self.title_menu.click(*END)
        wait_until(lambda: not self.reader.running(), what="the program to end")
        self.assertEqual(self.reader.process.returncode, 0)

    def test_replay_below_the_progress_closes_and_writes_nothing(self):
        story = self.story({1: ["8,0,,一章。"], 2: ["8,0,,二章。"]})
        self.start(story, {"Chapter_no": 3, "Message_speed": 3})
        stored = open(self.reader.store_path, "rb").read()
        self.load_chapter(1)
        self.wait_for_waiting_message("一章。")
        self.reading.key("Return")
        self.reading.window.wait_gone()
        time.sleep(1.5)
        self.assertEqual(open(self.reader.store_path, "rb").read(), stored)
        self.assertNotIn("二章。", self.watch.all())
        # Back at the chapter select, which still takes the mouse.
        select = self.server.window(view.CHAPTER_SELECT)
        self.reading = ReadingView(self.server, self.server.window_opened_by(
            lambda: select.click(150, self.CHAPTER_BUTTON_TOPS[2] + 12), title=view.READING_WINDOW))
        self.wait_for_waiting_message("二章。")

    def test_replay_at_the_progress_reads_on_and_writes_it(self):
        story = self.story({3: ["8,0,,三章。"], 4: ["8,0,,四章。"]})
        self.start(story, {"Chapter_no": 3, "Message_speed": 3})
        self.load_chapter(3)
        self.wait_for_waiting_message("三章。")
        self.reading.key("Return")
        self.wait_for_waiting_message("四章。")
        self.assertEqual(self.reader.settings()["Chapter_no"], "4")

    def test_the_epilogue_ends_at_the_closing_panel(self):
        story = self.story({5: ["8,0,,終章。"]})
        self.start(story, {"Chapter_no": 5, "Message_speed": 3})
        self.load_chapter(5)
        self.wait_for_waiting_message("終章。")
        before = self.reading.window.grab()
        self.reading.key("Return")
        wait_until(lambda: self.reading.window.grab().tobytes() != before.tobytes(), what="the closing panel")
        settle()
        self.assertEqual(self.reader.settings()["Chapter_no"], "5")
        self.assertFalse(self.reading.next_mark_shown())
        self.assert_nothing_moves()


class History(AcceptanceCase):
    STORY = {1: [
        "3,1", "8,0,,一。",
        "B,1,45", "5,1", "8,1,甲,二。",
        "3,2", "7,45", "8,3,乙,三。",
        "4,1", "8,0,,四。",
        "8,0,,五。",
    ]}

    def read_to_four(self):
        self.start(self.story(self.STORY), {"Chapter_no": 1, "Message_speed": 3})
        self.load_chapter(1)
        grabs = {}
        self.wait_for_waiting_message("一。")
        grabs["一。"] = self.reading.window.grab()
        for expected in ("甲\n二。", "乙\n三。", "四。"):
            self.advance_once(expected)
            grabs[expected] = self.reading.window.grab()
        return grabs

    def test_opened_and_closed_by_each_of_its_keys(self):
        grabs = self.read_to_four()
        waiting = grabs["四。"].tobytes()
        openers = {"Page Up": lambda: self.reading.key("Prior"), "Up": lambda: self.reading.key("Up"),
                   "the wheel up": lambda: self.reading.window.wheel(300, 450, up=True)}
        closers = {"Escape": lambda: self.reading.key("Escape"), "Enter": lambda: self.reading.key("Return"),
                   "a right click": lambda: self.reading.click(300, 200) if False else
                   self.reading.window.click(300, 200, button=3),
                   "the wheel down": lambda: [self.reading.window.wheel(300, 450, up=False) for _ in range(3)]}
        for (opener, open_history), (closer, close_history) in zip(
                list(openers.items()) * 2, list(closers.items()) + list(closers.items())[:2]):
            with self.subTest(opener=opener, closer=closer):
                before = self.watch.count()
                open_history()
                wait_until(lambda: self.reading.window.grab().tobytes() != waiting, what="the history")
                close_history()
                wait_until(lambda: self.reading.window.grab().tobytes() == waiting, what="the reading again")
                settle(0.5)
                self.assertEqual(self.watch.since(before), [], "nothing of the story moves")
        # Closed, the history leaves the keys to the story: one Enter, one step.
        self.advance_once("五。")

    def test_going_back_shows_the_message_as_it_was_and_reads_on_the_same(self):
        grabs = self.read_to_four()
        self.reading.key("Prior")
        time.sleep(0.3)
        self.reading.key("Up")
        self.reading.key("Up")
        self.reading.key("Return")
        wait_until(lambda: self.reading.window.grab().tobytes() == grabs["甲\n二。"].tobytes(),
                   what="the window as it was at the second message")
        self.assertTrue(self.reading.next_mark_shown())
        self.advance_once("乙\n三。")
        self.assertEqual(self.reading.window.grab().tobytes(), grabs["乙\n三。"].tobytes())
        self.advance_once("四。")
        self.assertEqual(self.reading.window.grab().tobytes(), grabs["四。"].tobytes())


class KeyColour(AcceptanceCase):
    def test_a_gif_with_its_key_colour_marked_transparent_lets_the_stage_show(self):
        folder = self.story({1: ["3,1", "B,1", "5,1", "8,0,,透過。"]})
        # ed01 again as a GIF whose key colour is the file's transparent
        # colour, as drawing programs save it.
        os.replace(os.path.join(folder, "img", "ed01"), os.path.join(folder, "img", "ed01.bmp"))
        subprocess.run(["/usr/bin/python3", "-c", (
            "import sys; from PIL import Image\n"
            "im = Image.open(sys.argv[1]).convert('RGB').quantize(colors=255)\n"
            "pal = im.getpalette()[:768]\n"
            "key = [i for i in range(256) if tuple(pal[3*i:3*i+3]) == (255, 0, 128)]\n"
            "im.save(sys.argv[2], 'GIF', transparency=key[0])\n"),
            os.path.join(folder, "img", "ed01.bmp"), os.path.join(folder, "img", "ed01")], check=True)
        os.remove(os.path.join(folder, "img", "ed01.bmp"))
        self.start(folder, {"Chapter_no": 1, "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("透過。")
        screen = self.reading.window.grab()
        # The left column's corner is the figure's key colour: the
        # background shows there, not black.
        background = self.reference_background(folder)
        corner = self.reading.crop(screen, (2, 2, 8, 8))
        self.assertEqual(corner.tobytes(), background.crop((0, 0, 8, 8)).tobytes())

    def reference_background(self, folder):
        from PIL import Image
        return Image.open(os.path.join(folder, "img", "back01")).convert("RGB")


class FullScreenAndZoom(AcceptanceCase):
    screen = (1920, 1080)

    def test_full_screen_and_back_keeps_every_pixel_and_one_key_one_step(self):
        self.start(self.story({1: ["3,1", "8,1,甲,全画面の前。,二行目。", "8,0,,全画面で。", "8,0,,窓に戻って。"]}),
                   {"Chapter_no": 1, "Message_speed": 3})
        self.load_chapter(1)
        self.wait_for_waiting_message("甲\n全画面の前。\n二行目。")
        before = self.reading.window.grab()
        self.reading.key("F11")
        wait_until(lambda: self.reading.refresh().window.width == 1920, what="full screen")
        self.reading.wait_for_next_mark()
        self.assertEqual(self.reading.factor, 2)
        self.reading.key("F11")
        wait_until(lambda: self.reading.refresh().window.width == 605, what="the window again")
        # Text is drawn again at the window's resolution, not scaled back.
        wait_until(lambda: self.reading.window.grab().tobytes() == before.tobytes(),
                   what="every pixel as before full screen")
        self.reading.key("Return", ("Alt_L",))
        wait_until(lambda: self.reading.refresh().window.width == 1920, what="full screen by Alt+Enter")
        self.advance_once("全画面で。")
        self.reading.key("Return", ("Alt_L",))
        wait_until(lambda: self.reading.refresh().window.width == 605, what="the window again")
        self.advance_once("窓に戻って。")

    def test_zoom_two_one_key_one_step(self):
        self.start(self.story({1: [f"8,0,,拡大{i}。" for i in range(1, 5)]}), {"Chapter_no": 1, "Message_speed": 3},
                   arguments=("--clipboard", "--zoom", "2"))
        self.load_chapter(1)
        self.assertEqual((self.reading.window.width, self.reading.window.height), (1210, 1042))
        self.wait_for_waiting_message("拡大1。")
        self.advance_once("拡大2。")
        self.advance_once("拡大3。", "space")
        self.reading.click_next_mark()
        self.wait_for_waiting_message("拡大4。")
        settle()
        self.assertEqual(self.watch.all()[-1], "拡大4。")


class AccessibilityBridge(AcceptanceCase):
    def test_one_key_one_step_with_the_bridge_on(self):
        bus = AccessibilityBus(self.work)
        self.addCleanup(bus.close)
        self.start(self.story({1: [f"8,0,,読み上げ{i}。" for i in range(1, 5)]}), {"Chapter_no": 1, "Message_speed": 3},
                   accessibility=bus)
        self.load_chapter(1)
        self.wait_for_waiting_message("読み上げ1。")
        self.advance_once("読み上げ2。")
        self.reading.key("Tab")
        self.advance_once("読み上げ3。", "space")
        self.advance_once("読み上げ4。", "KP_Enter")


class TheDemo(AcceptanceCase):
    def test_the_demo_read_by_enter_alone_shows_every_waiting_message_once_in_order(self):
        board = tempfile.mkdtemp(dir=self.work)
        demo = os.path.join(BUILD)
        subprocess.run([os.path.join(BUILD, "veldrana-storyboard"), demo, "--out", board, "--name", "ルシファー"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
        expected = []
        with open(os.path.join(board, "transcript.jsonl"), encoding="utf-8") as transcript:
            for line in transcript:
                stop = json.loads(line)
                if stop["kind"] == "message":
                    expected.append("\n".join(([stop["speaker"]] if stop["speaker"] else [])
                                              + [text for text in stop["lines"] if text]))
        self.assertGreater(len(expected), 20)
        # The demo beside the program; a copy keeps the store apart from the
        # program's own.
        folder = tempfile.mkdtemp(dir=self.work)
        for part in ("dat", "img", "snd"):
            os.symlink(os.path.join(story.DEMO, part), os.path.join(folder, part))
        self.start(folder)
        self.new_game()
        keys = 0
        deadline = time.monotonic() + 600
        while time.monotonic() < deadline:
            titles = {w.title: w for w in self.server.windows()}
            if view.NAME_DIALOG in titles:
                titles[view.NAME_DIALOG].focus()
                self.server.key("Return")
                self.server.no_window(view.NAME_DIALOG)
                continue
            if view.SETTINGS in titles:
                titles[view.SETTINGS].click(150, 276)
                self.server.no_window(view.SETTINGS)
                continue
            if self.reading.next_mark_shown():
                count = self.watch.count()
                self.reading.key("Return")
                keys += 1
                wait_until(lambda: not self.reading.next_mark_shown() or self.watch.count() > count, 10)
                continue
            if self.watch.all() and self.watch.all()[-1] == expected[-1] and not self.reading.next_mark_shown():
                # The last message dismissed: the closing panel.
                settle(2.0)
                if not self.reading.next_mark_shown():
                    break
            time.sleep(0.05)
        shown = [text for text in self.watch.all() if text in set(expected)]
        self.assertEqual(shown, expected)
        self.assertEqual(keys, len(expected))
        self.assertEqual(self.reader.settings()["Chapter_no"], "5")


if __name__ == "__main__":
    unittest.main()
