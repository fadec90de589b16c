#!/usr/bin/python3
"""Builds the tutorial story in docs/tutorial/, the one docs/authoring.md
walks through: six short chapters, one background, one character and one
sound effect.

    /usr/bin/python3 tools/make_tutorial.py

Needs nothing beyond Python's standard library, so that an author can read
it as an example of making story files by script. The result is committed;
the test suite checks it with veldrana-check.

The chapters are written in UTF-8 with a byte-order mark and LF line ends,
as a Linux editor saves them once told to add the mark.
"""

import math
import os
import struct
import wave
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs", "tutorial")
KEY = (255, 0, 128)  # the key colour: transparent in characters

CHAPTERS = {
    "r00": [
        "' The tutorial story, prologue. A line that starts with no command key",
        "' is a comment, like these two.",
        "3,1",
        "B,1",
        "D",
        "2,chime.wav",
        "0,2",
        "E",
        "5,1",
        "8,1,ミナ,ようこそ、旅の人。,ここは丘の上の小さな村です。",
        "C",
        "8,1,ミナ,＠さん、ですね。,よろしくお願いします。",
        "5,0",
        "9,0,,風が丘をわたっていく。",
        "0,1",
    ],
    "r01": ["D", "0,1", "E", "3,1", "6,1", "8,2,ミナ,第一章はここから始まります。"],
    "r02": ["D", "0,1", "E", "3,1", "7,-1", "8,3,ミナ,第二章。右の列に、向きを変えて。"],
    "r03": ["D", "0,1", "E", "3,-1", "8,0,,第三章。黒い舞台に語りだけ。"],
    "r04": ["D", "0,1", "E", "3,0", "8,0,,第四章。白い舞台。"],
    "r05": ["D", "0,1", "E", "3,1", "5,1", "8,1,ミナ,おしまい。,読んでくれてありがとう、＠さん。"],
}


def png(width, height, pixel):
    """A 24-bit PNG of pixel(x, y) -> (r, g, b)."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9))
            + chunk(b"IEND", b""))


def sky(x, y):
    """A hill under an evening sky, 600 x 400."""
    hill = 300 - 40 * math.sin(x / 600 * math.pi)
    if y > hill:
        return (60, 110 - (y - 250) // 6, 60)
    t = y / 300
    return (int(250 - 120 * t), int(170 - 90 * t), int(120 + 60 * t))


def figure(x, y):
    """A plain figure on the key colour, 200 x 400, with hard edges: every
    pixel is either the key colour or the figure's own, so that no pink
    fringe shows once the key colour is taken out."""
    head = (x - 100) ** 2 + (y - 110) ** 2 <= 40 ** 2
    body = 150 <= y < 400 and abs(x - 100) <= 30 + (y - 150) // 5
    if head:
        return (240, 205, 170)
    if body:
        return (70, 90, 160)
    return KEY


def chime(path):
    rate = 8000
    frames = bytearray()
    for i in range(rate // 2):
        t = i / rate
        value = math.sin(2 * math.pi * 880 * t) * math.exp(-6 * t)
        frames.append(int(128 + 100 * value))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(1)
        out.setframerate(rate)
        out.writeframes(bytes(frames))


def main():
    for folder in ("dat", "img", "snd"):
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    for name, lines in CHAPTERS.items():
        with open(os.path.join(ROOT, "dat", name), "wb") as out:
            out.write(b"\xef\xbb\xbf" + "".join(line + "\n" for line in lines).encode("utf-8"))
    with open(os.path.join(ROOT, "img", "back01"), "wb") as out:
        out.write(png(600, 400, sky))
    with open(os.path.join(ROOT, "img", "ed01"), "wb") as out:
        out.write(png(200, 400, figure))
    chime(os.path.join(ROOT, "snd", "chime.wav"))
    with open(os.path.join(ROOT, "profile.txt"), "wb") as out:
        out.write("0=ミナ\n1=丘の上の村\n4=チュートリアルの案内役。\n".encode("utf-8"))


if __name__ == "__main__":
    main()
