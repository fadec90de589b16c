#!/usr/bin/env python3
"""Writes the reference table that tests/tst_scenariofile.cpp checks the
CP932 decoder against.

The table comes from Python's own cp932 codec, which shares no code with the
ICU converter that the reader uses, so a disagreement between the two points
at a real fault rather than at one table copied twice. Every single byte and
every byte pair that the codec decodes strictly to exactly one character is
listed, one per line, as hexadecimal bytes and the code point:

    41 0041
    8160 FF5E

Run it from the repository's root and commit the result, so that the test
needs no Python:

    python3 tools/make_cp932_table.py > tests/data/cp932/cp932.txt
"""

import sys


def decoded(data):
    """The one character that data decodes to, or None."""
    try:
        text = data.decode("cp932", errors="strict")
    except UnicodeDecodeError:
        return None
    return text if len(text) == 1 else None


def main():
    out = sys.stdout
    out.write("# CP932 reference table, written by tools/make_cp932_table.py\n")
    out.write("# from Python %d.%d's cp932 codec. Do not edit by hand.\n"
              % sys.version_info[:2])
    for first in range(0x100):
        char = decoded(bytes([first]))
        if char is not None:
            out.write("%02X %04X\n" % (first, ord(char)))
    # Every pair is tried, not only those with a known lead byte, so that the
    # table does not inherit this script's idea of which bytes lead.
    for first in range(0x80, 0x100):
        for second in range(0x100):
            char = decoded(bytes([first, second]))
            if char is not None:
                out.write("%02X%02X %04X\n" % (first, second, ord(char)))


if __name__ == "__main__":
    main()
