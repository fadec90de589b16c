"""What the suite knows of the reading window's face: where its marks lie
and how the content is placed in the window at each zoom."""

import time

from xsession import PATIENCE, wait_until

CONTENT = (605, 521)
NEXT_MARK = (580, 500, 17, 16)  # "▼", in the content's pixels
NEXT_MARK_BLUE = (33, 94, 218)
TEXT_AREA = (8, 432, 560, 80)  # the message's text surface
STAGE = (0, 0, 605, 405)

# The windows' titles, in one place. The title menu and the reading window
# share the program's name; the suite tells them apart by which opened when.
TITLE_MENU = "Veldrana"
READING_WINDOW = "Veldrana"
CHAPTER_SELECT = "Chapter select"
SETTINGS = "Reader settings"
NAME_DIALOG = "Hero's name"


def placement(width, height):
    """The factor and the offset of the content in a window of this size:
    the largest whole factor that fits, centred (the window at its zoom is
    exactly the content times the factor)."""
    factor = max(1, min(width // CONTENT[0], height // CONTENT[1]))
    return factor, ((width - CONTENT[0] * factor) // 2, (height - CONTENT[1] * factor) // 2)


class ReadingView:
    def __init__(self, server, window):
        self.server = server
        self.window = window

    def refresh(self):
        """The window as it is now (full screen changes its size)."""
        self.window = self.window.now()
        return self

    @property
    def factor(self):
        return placement(self.window.width, self.window.height)[0]

    def to_window(self, x, y):
        factor, (left, top) = placement(self.window.width, self.window.height)
        return left + x * factor, top + y * factor

    def crop(self, image, rect):
        factor, (left, top) = placement(self.window.width, self.window.height)
        x, y, w, h = rect
        return image.crop((left + x * factor, top + y * factor, left + (x + w) * factor, top + (y + h) * factor))

    def next_mark_shown(self, image=None):
        image = image or self.window.grab()
        mark = self.crop(image, NEXT_MARK)
        blue = sum(1 for pixel in mark.getdata()
                   if all(abs(a - b) < 40 for a, b in zip(pixel, NEXT_MARK_BLUE)))
        return blue >= 8 * self.factor * self.factor

    def wait_for_next_mark(self, timeout=PATIENCE):
        wait_until(self.next_mark_shown, timeout, what='"▼"')

    def text(self, image=None):
        return self.crop(image or self.window.grab(), TEXT_AREA)

    def click(self, x, y):
        wx, wy = self.to_window(x, y)
        self.window.click(wx, wy)

    def click_stage(self):
        self.click(300, 200)

    def click_next_mark(self):
        x, y, w, h = NEXT_MARK
        self.click(x + w // 2, y + h // 2)

    def key(self, name, modifiers=()):
        self.window.focus()
        self.server.key(name, modifiers)


def settle(seconds=1.2):
    """Long enough for a second advance that one key must not make to show:
    a doubled advance came at once, or within a second."""
    time.sleep(seconds)
