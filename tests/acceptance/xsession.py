"""The reader as a person uses it.

The built reader runs as its own process on a private Xvfb server. Keys go
in through XTEST after the window is given the input focus, as a keyboard's
would, and clicks through XTEST at screen positions; what the window shows
is read back from the server, the clipboard is watched through XFixes, and
the settings are read from the store file the reader wrote. Nothing of the
desktop the suite runs from is touched: the reader's settings live in a
temporary folder, its sounds go to a null sink of a private sound server.
"""

import configparser
import hashlib
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

from PIL import Image
from Xlib import X, XK, Xatom
from Xlib import display as xdisplay
from Xlib.error import XError
from Xlib.ext import xfixes, xtest

# How long the suite waits for something the reader should do at once. It is
# generous: a loaded two-core machine running the sanitizer build beside it
# may take seconds to start a process.
PATIENCE = 20.0


def wait_until(condition, timeout=PATIENCE, interval=0.02, what="the condition"):
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError(f"timed out after {timeout:.0f} s waiting for {what}")
        time.sleep(interval)


class XServer:
    """A private Xvfb server, with a connection of the suite's own."""

    def __init__(self, width=1280, height=1024):
        read_end, write_end = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + PATIENCE
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            if not ready:
                self.process.kill()
                raise RuntimeError("Xvfb did not start")
            chunk = os.read(read_end, 16)
            if not chunk:
                raise RuntimeError("Xvfb ended at its start")
            number += chunk
        os.close(read_end)
        self.name = ":" + number.decode().strip()
        self.display = xdisplay.Display(self.name)
        self.root = self.display.screen().root
        if not self.display.query_extension("XTEST"):
            raise RuntimeError("the X server has no XTEST")

    def close(self):
        try:
            self.display.close()
        except Exception:
            pass
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()

    # The windows the reader shows, as the window system lists them.
    def windows(self):
        found = []
        for window in self.root.query_tree().children:
            try:
                attributes = window.get_attributes()
                if attributes.map_state != X.IsViewable:
                    continue
                name = window.get_full_property(self.display.intern_atom("_NET_WM_NAME"),
                                                self.display.intern_atom("UTF8_STRING"))
                title = name.value.decode("utf-8", "replace") if name else (window.get_wm_name() or "")
                geometry = window.get_geometry()
                position = window.translate_coords(self.root, 0, 0)
                found.append(Window(self, window, title, -position.x, -position.y,
                                    geometry.width, geometry.height))
            except XError:
                continue
        return found

    def window(self, title=None, size=None, timeout=PATIENCE):
        def match():
            # The topmost match: a dialog stands above the window it was opened over.
            for window in reversed(self.windows()):
                if title is not None and window.title != title:
                    continue
                if size is not None and (window.width, window.height) != tuple(size):
                    continue
                return window
            return None
        return wait_until(match, timeout, what=f"a window {title!r} {size or ''}")

    def window_opened_by(self, action, size=None, title=None, timeout=PATIENCE):
        """The window that the action opens: one of that size and title that
        was not there before it."""
        def matches(window):
            return ((size is None or (window.width, window.height) == tuple(size))
                    and (title is None or window.title == title))
        before = {w.handle.id for w in self.windows() if matches(w)}
        action()
        return wait_until(lambda: next((w for w in reversed(self.windows())
                                        if matches(w) and w.handle.id not in before), None),
                          timeout, what=f"a new window {title!r} {size or ''}")

    def no_window(self, title=None, size=None, timeout=PATIENCE):
        def gone():
            return not any((title is None or w.title == title)
                           and (size is None or (w.width, w.height) == tuple(size))
                           for w in self.windows())
        wait_until(gone, timeout, what=f"no window {title!r} {size or ''}")

    # Input through XTEST, as a keyboard and a mouse give it.
    def keycode(self, name):
        keysym = XK.string_to_keysym(name)
        code = self.display.keysym_to_keycode(keysym)
        if not code:
            raise ValueError(f"no key for {name}")
        return code

    def key(self, name, modifiers=(), hold=0.0):
        """Presses a key (an X keysym name such as Return, KP_Enter, space,
        F11) with the modifiers held, and lets go."""
        for modifier in modifiers:
            xtest.fake_input(self.display, X.KeyPress, self.keycode(modifier))
        xtest.fake_input(self.display, X.KeyPress, self.keycode(name))
        self.display.sync()
        if hold:
            time.sleep(hold)
        xtest.fake_input(self.display, X.KeyRelease, self.keycode(name))
        for modifier in reversed(modifiers):
            xtest.fake_input(self.display, X.KeyRelease, self.keycode(modifier))
        self.display.sync()

    def press(self, name):
        xtest.fake_input(self.display, X.KeyPress, self.keycode(name))
        self.display.sync()

    def release(self, name):
        xtest.fake_input(self.display, X.KeyRelease, self.keycode(name))
        self.display.sync()

    def move_pointer(self, x, y):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()

    def click(self, x, y, button=1):
        xtest.fake_input(self.display, X.MotionNotify, x=x, y=y)
        self.display.sync()
        time.sleep(0.05)
        xtest.fake_input(self.display, X.ButtonPress, button)
        xtest.fake_input(self.display, X.ButtonRelease, button)
        self.display.sync()

    def double_click(self, x, y):
        """Two clicks of the left button as quick as a person's double-click."""
        self.click(x, y)
        time.sleep(0.1)
        xtest.fake_input(self.display, X.ButtonPress, 1)
        xtest.fake_input(self.display, X.ButtonRelease, 1)
        self.display.sync()

    def focused(self):
        return self.display.get_input_focus().focus


class Window:
    def __init__(self, server, handle, title, x, y, width, height):
        self.server = server
        self.handle = handle
        self.title = title
        self.x, self.y, self.width, self.height = x, y, width, height

    def __repr__(self):
        return f"<window {self.title!r} {self.width}x{self.height}+{self.x}+{self.y}>"

    def focus(self):
        """Gives the window the input focus, as a click on its frame or a
        window manager would (what `xdotool windowfocus` does)."""
        self.server.display.set_input_focus(self.handle, X.RevertToParent, X.CurrentTime)
        self.server.display.sync()
        time.sleep(0.05)

    def click(self, x, y, button=1):
        self.server.click(self.x + x, self.y + y, button)

    def move_pointer(self, x, y):
        self.server.move_pointer(self.x + x, self.y + y)

    def double_click(self, x, y):
        self.server.double_click(self.x + x, self.y + y)

    def now(self):
        """The same window with its place and size as they are now."""
        return next((w for w in self.server.windows() if w.handle.id == self.handle.id), self)

    def wait_gone(self, timeout=PATIENCE):
        wait_until(lambda: all(w.handle.id != self.handle.id for w in self.server.windows()), timeout,
                   what=f"{self!r} to close")

    @property
    def factor(self):
        """The zoom the window shows its content at, by its size against
        the size it has at 1."""
        return max(1, self.width // self.base_width) if self.base_width else 1

    base_width = None

    def click_at(self, x, y, button=1):
        """A click at a point of the window's content at 1, wherever the
        window's zoom puts it."""
        factor = self.factor
        self.click(x * factor, y * factor, button)

    def close_request(self):
        """Asks the window to close, as a window manager's close box or
        Alt+F4 does (WM_DELETE_WINDOW)."""
        from Xlib.protocol import event as xevent
        display = self.server.display
        protocols = display.intern_atom("WM_PROTOCOLS")
        delete = display.intern_atom("WM_DELETE_WINDOW")
        message = xevent.ClientMessage(window=self.handle, client_type=protocols,
                                       data=(32, [delete, X.CurrentTime, 0, 0, 0]))
        self.handle.send_event(message, event_mask=X.NoEventMask)
        display.sync()

    def wheel(self, x, y, up=True):
        self.server.click(self.x + x, self.y + y, 4 if up else 5)

    def grab(self):
        """The window's pixels as the X server holds them."""
        raw = self.handle.get_image(0, 0, self.width, self.height, X.ZPixmap, 0xFFFFFFFF)
        return Image.frombytes("RGB", (self.width, self.height), raw.data, "raw", "BGRX")


class ClipboardWatch:
    """Every text put on the clipboard, in order, with the time it came.

    XFixes tells of each new owner of the clipboard; the text is asked for at
    once, so that texts put there one right after another are all seen."""

    def __init__(self, server_name):
        self.display = xdisplay.Display(server_name)
        self.display.xfixes_query_version()
        root = self.display.screen().root
        self.window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        self.clipboard = self.display.intern_atom("CLIPBOARD")
        self.utf8 = self.display.intern_atom("UTF8_STRING")
        self.property = self.display.intern_atom("VELDRANA_ACCEPTANCE")
        self.display.xfixes_select_selection_input(
            self.window, self.clipboard, xfixes.XFixesSetSelectionOwnerNotifyMask)
        self.display.flush()
        self.texts = []  # (monotonic time, text)
        self._lock = threading.Lock()
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        owner_notify = self.display.extension_event.SetSelectionOwnerNotify
        while not self._stop:
            if not self.display.pending_events():
                ready, _, _ = select.select([self.display.fileno()], [], [], 0.1)
                if not ready:
                    continue
            event = self.display.next_event()
            if (event.type, getattr(event, "sub_code", None)) == owner_notify:
                if event.owner == X.NONE:
                    continue
                self.window.convert_selection(self.clipboard, self.utf8, self.property, event.selection_timestamp)
                self.display.flush()
            elif event.type == X.SelectionNotify:
                if event.property == X.NONE:
                    continue
                value = self.window.get_full_property(self.property, X.AnyPropertyType)
                text = value.value.decode("utf-8", "replace") if value else ""
                with self._lock:
                    self.texts.append((time.monotonic(), text))

    def all(self):
        with self._lock:
            return [text for _, text in self.texts]

    def count(self):
        with self._lock:
            return len(self.texts)

    def since(self, index):
        with self._lock:
            return [text for _, text in self.texts[index:]]

    def close(self):
        self._stop = True
        self._thread.join(2)
        self.display.close()


class SoundServer:
    """A private PulseAudio server whose only sink is a null sink."""

    def __init__(self, folder):
        self.socket = os.path.join(folder, "pulse.sock")
        env = dict(os.environ, HOME=folder, XDG_RUNTIME_DIR=folder, XDG_CONFIG_HOME=folder)
        self.process = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes",
             "--use-pid-file=no", "--system=no",
             "--load=module-null-sink sink_name=silence",
             f"--load=module-native-protocol-unix socket={self.socket} auth-anonymous=1",
             "--load=module-always-sink"],
            env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: os.path.exists(self.socket) or self.process.poll() is not None,
                   what="the sound server's socket")
        if self.process.poll() is not None:
            raise RuntimeError("the sound server did not start")
        self.address = "unix:" + self.socket

    def playing(self):
        """How many sounds the server plays now (its sink inputs)."""
        out = subprocess.run(["pactl", "list", "short", "sink-inputs"], env=dict(os.environ, PULSE_SERVER=self.address),
                             capture_output=True, text=True, timeout=10).stdout
        return len(out.splitlines())

    def freeze(self):
        """Stops the server, which then takes connections and answers nothing."""
        self.process.send_signal(signal.SIGSTOP)

    def thaw(self):
        self.process.send_signal(signal.SIGCONT)

    def close(self):
        self.thaw()
        self.process.terminate()
        try:
            self.process.wait(5)
        except subprocess.TimeoutExpired:
            self.process.kill()


def store_name(story_folder):
    """The store file of a story folder other than the program's own."""
    digest = hashlib.sha256(os.path.realpath(story_folder).encode()).hexdigest()
    return digest[:16] + ".ini"


class AccessibilityBus:
    """A private session bus with the accessibility bus on it, so that Qt's
    bridge to AT-SPI runs as it does under a screen reader."""

    def __init__(self, folder):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1", "--nopidfile"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.address = self.process.stdout.readline().decode().strip()
        if not self.address:
            raise RuntimeError("the session bus did not start")
        env = dict(os.environ, DBUS_SESSION_BUS_ADDRESS=self.address, XDG_RUNTIME_DIR=folder)
        self.launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                         env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        time.sleep(0.5)
        if self.launcher.poll() is not None:
            raise RuntimeError("the accessibility bus did not start")

    def environment(self):
        return {"DBUS_SESSION_BUS_ADDRESS": self.address, "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
                "QT_ACCESSIBILITY": "1"}

    def close(self):
        for process in (self.launcher, self.process):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()


class Reader:
    """The built reader, started on a story with settings of its own."""

    def __init__(self, server, program, story, arguments=(), settings=None, sound=None, accessibility=None,
                 home=None):
        """home, when given, is an earlier reader's: this one starts where
        that one ended, with its store and what it kept beside it."""
        self.server = server
        self.story = story
        self.owns_home = home is None
        self.home = home or tempfile.mkdtemp(prefix="veldrana-acceptance-home-")
        self.config = os.path.join(self.home, "config")
        os.makedirs(os.path.join(self.config, "mirvane", "stories"), exist_ok=True)
        self.store_path = os.path.join(self.config, "mirvane", "stories", store_name(story))
        if settings:
            with open(self.store_path, "w", encoding="utf-8") as store:
                store.write("[setting]\n")
                for key, value in settings.items():
                    store.write(f"{key}={value}\n")
        env = dict(os.environ)
        env.update({"DISPLAY": server.name, "XDG_CONFIG_HOME": self.config, "HOME": self.home,
                    "XDG_RUNTIME_DIR": self.home, "LANG": "C.UTF-8"})
        for variable in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "QT_ACCESSIBILITY",
                         "DBUS_SESSION_BUS_ADDRESS", "PULSE_SERVER"):
            env.pop(variable, None)
        if sound:
            env["PULSE_SERVER"] = sound.address
        if accessibility:
            env.update(accessibility.environment())
        descriptor, self.stderr_path = tempfile.mkstemp(prefix="stderr-", suffix=".txt", dir=self.home)
        self.stderr = os.fdopen(descriptor, "wb")
        self.process = subprocess.Popen([program, story, *arguments], env=env,
                                        stdout=subprocess.DEVNULL, stderr=self.stderr)

    def settings(self):
        """The store as the reader last wrote it."""
        parser = configparser.ConfigParser(interpolation=None)
        parser.optionxform = str
        if os.path.exists(self.store_path):
            with open(self.store_path, encoding="utf-8", errors="replace") as store:
                parser.read_file(store)
        return dict(parser["setting"]) if parser.has_section("setting") else {}

    def errors(self):
        self.stderr.flush()
        with open(self.stderr_path, "rb") as stream:
            return stream.read().decode("utf-8", "replace")

    def running(self):
        return self.process.poll() is None

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(5)
        self.stderr.close()
        if self.owns_home:
            shutil.rmtree(self.home, ignore_errors=True)
