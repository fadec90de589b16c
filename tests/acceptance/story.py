"""Small stories for the acceptance suite, written as an author writes them:
CP932 chapter files with CR LF line ends, pictures and sounds beside them."""

import os
import shutil
import struct
import wave

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEMO = os.path.join(SOURCE, "demo")

# Each chapter file of a story that only says what it must: a chapter
# that is not given is one waiting message.
def write_story(folder, chapters, sounds=None, pictures=True):
    os.makedirs(os.path.join(folder, "dat"), exist_ok=True)
    for number in range(6):
        lines = chapters.get(number, [f"8,0,,第{number}章の終わり。"])
        with open(os.path.join(folder, "dat", f"r{number:02d}"), "wb") as chapter:
            chapter.write("".join(line + "\r\n" for line in lines).encode("cp932"))
    if pictures:
        shutil.copytree(os.path.join(DEMO, "img"), os.path.join(folder, "img"), dirs_exist_ok=True)
    os.makedirs(os.path.join(folder, "snd"), exist_ok=True)
    for name, seconds in (sounds or {}).items():
        write_tone(os.path.join(folder, "snd", name), seconds)
    return folder


def write_tone(path, seconds, rate=22050):
    """A quiet tone of an exact length, 16-bit mono PCM."""
    frames = int(seconds * rate)
    with wave.open(path, "wb") as sound:
        sound.setnchannels(1)
        sound.setsampwidth(2)
        sound.setframerate(rate)
        period = 50
        samples = bytearray()
        for i in range(frames):
            samples += struct.pack("<h", 800 if (i // period) % 2 else -800)
        sound.writeframes(bytes(samples))


def numbered_messages(count, chapter=0, speaker=""):
    """Waiting messages that say which they are: 「1番目の台詞」 and on."""
    return [f"8,0,{speaker},{chapter}章{i}番目の台詞。" for i in range(1, count + 1)]
