"""The options of the reader and of the author's tools as a person types
them on an X11 desktop.

Each program runs as its own process on a private Xvfb server with Qt's X11
platform chosen, as on a desktop whose session sets QT_QPA_PLATFORM=xcb.
There Qt takes options of its own out of the command line (--name, --title,
--display, ...), each with the argument after it; an option of the
program's written apart from its value must still be read as the option.
"""

import json
import os
import shutil
import subprocess
import tempfile
import unittest

import story
from acceptancecase import BUILD
from xsession import XServer

READER = os.path.join(BUILD, "veldrana")
CHECKER = os.path.join(BUILD, "veldrana-check")
STORYBOARD = os.path.join(BUILD, "veldrana-storyboard")


def messages(board):
    """The lines of every message of a storyboard, as its transcript has them."""
    with open(os.path.join(board, "transcript.jsonl"), encoding="utf-8") as transcript:
        records = [json.loads(line) for line in transcript if line.strip()]
    return [" / ".join(record["written"]) for record in records if record.get("kind") == "message"]


def chapters(board):
    with open(os.path.join(board, "transcript.jsonl"), encoding="utf-8") as transcript:
        return {json.loads(line)["chapter"] for line in transcript if line.strip()}


class OptionsOnTheDesktop(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        for program in (READER, CHECKER, STORYBOARD):
            if not os.access(program, os.X_OK):
                raise AssertionError(f"no program at {program}: set VELDRANA_APP_DIR")
        cls.work = tempfile.mkdtemp(prefix="veldrana-acceptance-tools-")
        cls.server = XServer()
        cls.story = story.write_story(os.path.join(cls.work, "story"), {
            0: ["C", "8,1,ミナ,＠さん、ですね。"],
            5: ["8,2,,おしまい。"],
        })
        # An earlier storyboard of the same story, to compare with.
        cls.old_board = os.path.join(cls.work, "old-board")
        cls.run_program(STORYBOARD, [cls.story, "--out=" + cls.old_board], cls.work).check_returncode()

    @classmethod
    def tearDownClass(cls):
        cls.server.close()
        shutil.rmtree(cls.work, ignore_errors=True)

    @classmethod
    def run_program(cls, program, arguments, folder):
        home = os.path.join(folder, "home")
        os.makedirs(home, mode=0o700, exist_ok=True)
        env = dict(os.environ)
        for variable in ("WAYLAND_DISPLAY", "PULSE_SERVER", "DBUS_SESSION_BUS_ADDRESS"):
            env.pop(variable, None)
        env.update({"DISPLAY": cls.server.name, "QT_QPA_PLATFORM": "xcb", "HOME": home,
                    "XDG_CONFIG_HOME": os.path.join(home, "config"), "XDG_RUNTIME_DIR": home,
                    "LANG": "C.UTF-8"})
        return subprocess.run([program, *arguments], cwd=folder, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE, timeout=120, text=True)

    def test_every_option_that_takes_a_value_is_read_when_written_apart_from_it(self):
        # program, the option and its value, and what shows that the value was read
        cases = [
            ("storyboard --name", STORYBOARD, ["--out", "board", "--name", "Mika"],
             lambda result, folder: self.assertIn("Mikaさん、ですね。", messages(os.path.join(folder, "board")))),
            ("storyboard --name in kana", STORYBOARD, ["--out", "board", "--name", "ミカ"],
             lambda result, folder: self.assertIn("ミカさん、ですね。", messages(os.path.join(folder, "board")))),
            ("storyboard --name spelled as an option of Qt's", STORYBOARD, ["--out", "board", "--name", "-title"],
             lambda result, folder: self.assertIn("-titleさん、ですね。", messages(os.path.join(folder, "board")))),
            ("storyboard --out", STORYBOARD, ["--out", "elsewhere"],
             lambda result, folder: self.assertTrue(
                 os.path.isfile(os.path.join(folder, "elsewhere", "transcript.jsonl")))),
            ("storyboard --chapter", STORYBOARD, ["--out", "board", "--chapter", "5"],
             lambda result, folder: self.assertEqual(chapters(os.path.join(folder, "board")), {5})),
            ("storyboard --compare", STORYBOARD, ["--out", "board", "--compare", self.old_board],
             lambda result, folder: self.assertTrue(os.path.isfile(os.path.join(folder, "board", "changes.html")))),
            ("checker --format", CHECKER, ["--format", "json"],
             lambda result, folder: self.assertNotIn("errors", result.stdout)),
            ("reader --zoom", READER, ["--zoom", "9"],
             lambda result, folder: self.assertIn("invalid zoom '9'", result.stderr)),
            ("reader --warp", READER, ["--warp", "dat/r00:99"],
             lambda result, folder: self.assertIn("--warp dat/r00:99: dat/r00 has only", result.stderr)),
        ]
        expected_status = {STORYBOARD: 0, CHECKER: 0, READER: 2}
        for name, program, options, shows_it_was_read in cases:
            option, value = options[-2], options[-1]
            for written in ("apart", "joined"):
                spelled = options if written == "apart" else [*options[:-2], f"{option}={value}"]
                # The story folder after the options, and before them.
                for arguments in ([*spelled, self.story], [self.story, *spelled]):
                    with self.subTest(case=name, written=written, arguments=arguments):
                        folder = tempfile.mkdtemp(dir=self.work)
                        result = self.run_program(program, arguments, folder)
                        self.assertEqual(result.returncode, expected_status[program], result.stderr)
                        shows_it_was_read(result, folder)
                        self.assertNotIn("Unknown option", result.stderr)


if __name__ == "__main__":
    unittest.main()
