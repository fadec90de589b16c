#!/usr/bin/env python3
"""Writes the story that tools/a11y-check.sh reads: a prologue with a
caption, a message whose speaker is the hero and one that names him, and a
first chapter of one message. Lines are CP932 with CR LF, as the reader
expects."""
import os
import sys

CHAPTERS = {
    "r00": [
        "D",
        "0,1",
        "E",
        "8,1,＠,……ここは、どこだ。",
        "8,2,母,おはよう、＠。,今日は早いのね。",
        "8,3,,風が窓を叩いている。",
    ],
    "r01": [
        "8,1,＠,第一章の始まりだ。",
        "8,2,母,行ってらっしゃい。",
    ],
}


def main():
    folder = sys.argv[1]
    for sub in ("dat", "img", "snd"):
        os.makedirs(os.path.join(folder, sub), exist_ok=True)
    for name, lines in CHAPTERS.items():
        with open(os.path.join(folder, "dat", name), "wb") as out:
            out.write("\r\n".join(lines).encode("cp932") + b"\r\n")


if __name__ == "__main__":
    main()
