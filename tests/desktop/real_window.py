"""The real window under the current X display, for the desktop scripts that drive it: the screen's
pixels, one copy of the program with its traced output, and waiting until the page has drawn."""
import ctypes
import hashlib
import os
import re
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "VELNO Vezivud"
CONSOLE_ERROR = re.compile(r"\b(CONSOLE|JS) ERROR\b")
STALL = re.compile(r"velno-stall: (window|page) (\d+) ms")
# The page's own line once an answer's frame is drawn (a traced run): an answer the core has
# sent may still be on its way to the page, or being parsed, while the screen stands still.
TIMING = "velno-timing: "
SCREEN_TEXT = "velno-text: "
# The page's line naming the control that holds the keyboard focus, once the frame showing it is
# drawn (a traced run): "velno-focus: KIND | NAME".
FOCUS = "velno-focus: "
QUIET = 0.5  # seconds without a file served, a call, an answer or a change on screen: the view is painted


class Failure(Exception):
    pass


class Screen:
    """The X screen's pixels through Xlib (a grab takes milliseconds, where a picture tool takes a
    large part of a second): a view has painted once they stop changing."""

    class Image(ctypes.Structure):
        _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                    ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                    ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                    ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int)]

    def __init__(self):
        self.xlib = ctypes.cdll.LoadLibrary("libX11.so.6")
        self.xlib.XOpenDisplay.restype = ctypes.c_void_p
        self.xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.xlib.XDefaultRootWindow.restype = ctypes.c_ulong
        self.xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.xlib.XGetImage.restype = ctypes.POINTER(Screen.Image)
        self.xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        self.xlib.XFree.argtypes = [ctypes.c_void_p]
        self.xlib.XDisplayWidth.argtypes = self.xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.xlib.XOpenDisplay(None)
        if not self.display:
            raise Failure("no X display")
        self.root = self.xlib.XDefaultRootWindow(self.display)
        self.size = (self.xlib.XDisplayWidth(self.display, 0), self.xlib.XDisplayHeight(self.display, 0))

    def digest(self):
        image = self.xlib.XGetImage(self.display, self.root, 0, 0, *self.size, 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise Failure("the screen could not be read")
        try:
            return hashlib.sha1(ctypes.string_at(image.contents.data, image.contents.bytes_per_line * self.size[1])).digest()
        finally:
            self.xlib.XFree(image.contents.data)
            self.xlib.XFree(image)

class Copy:
    """One copy of the program, its output read line by line with the time each line arrived."""

    def __init__(self, exe, env, log_path):
        self.log = open(log_path, "w", encoding="utf-8")
        self.lines = []  # (monotonic seconds, text)
        self.lock = threading.Lock()
        self.process = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                        text=True, errors="replace")
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append((time.monotonic(), line.rstrip("\n")))
            self.log.write(line)
            self.log.flush()

    def since(self, moment):
        with self.lock:
            return [(at, text) for at, text in self.lines if at >= moment]

    def wait_for(self, text, seconds):
        limit = time.monotonic() + seconds
        while time.monotonic() < limit:
            if any(text in line for _, line in self.since(0)):
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.05)
        raise Failure(f"never printed {text!r}")

    def progress(self, moment):
        """Since `moment`: the calls sent, the calls answered by the core, the calls whose answer
        the page has received, parsed and drawn a frame after (its console's timing lines), and
        the time of the last file served, call, answer or drawing (`moment` when none)."""
        lines = self.since(moment)
        sent = [text.split()[2] for _, text in lines if text.startswith("velno-trace: command ")]
        answered = [text.split()[2] for _, text in lines if text.startswith("velno-trace: answered ")]
        drawn = [text.split(TIMING, 1)[1].split()[0] for _, text in lines if TIMING in text and " drawn " in text]
        last = max([at for at, text in lines if text.startswith("velno-trace: ") or TIMING in text], default=moment)
        return sent, answered, drawn, last

    def call_times(self, moment):
        """Since `moment`: each call's name with the seconds to its sending and to its answer."""
        sent, times = {}, []
        for at, text in self.since(moment):
            words = text.split()
            if text.startswith("velno-trace: command "):
                sent.setdefault(words[2], []).append(at - moment)
            elif text.startswith("velno-trace: answered ") and sent.get(words[2]):
                times.append((words[2], sent[words[2]].pop(0), at - moment))
        return times

    def stalls(self, start, end):
        """The longest stall of the window's thread and of the page's main thread reported between
        `start` and `end` (None where none)."""
        longest = {"window": None, "page": None}
        for at, text in self.since(start):
            if at <= end and (found := STALL.search(text)):
                longest[found[1]] = max(longest[found[1]] or 0, int(found[2]))
        return longest

    def screen_text(self, moment, seconds=3):
        """The page's last text line since `moment`, waiting up to `seconds` for one."""
        limit = time.monotonic() + seconds
        while True:
            lines = [text.split(SCREEN_TEXT, 1)[1] for _, text in self.since(moment) if SCREEN_TEXT in text]
            if lines or time.monotonic() > limit:
                return lines[-1] if lines else None
            time.sleep(0.05)

    def focus(self, moment, seconds):
        """The page's last report of the focus since `moment` as (kind, name), waiting up to
        `seconds` for one; None when none came (a key that took the focus out of the page)."""
        limit = time.monotonic() + seconds
        while True:
            lines = [text.split(FOCUS, 1)[1] for _, text in self.since(moment) if FOCUS in text]
            if lines:
                kind, _, name = lines[-1].partition(" | ")
                return kind, name
            if self.process.poll() is not None:
                raise Failure("the program ended")
            if time.monotonic() >= limit:
                return None
            time.sleep(0.02)

    def errors(self, moment):
        """Refused calls, and errors of the page's console: WebKit writes a console.error (React's
        report of a screen that failed to render among them) as "CONSOLE ERROR" and an uncaught
        script error as "JS ERROR"."""
        return [text for _, text in self.since(moment)
                if text.endswith(" (refused)") or CONSOLE_ERROR.search(text)]

    def close(self, window):
        subprocess.run([sys.executable, os.path.join(HERE, "close_window.py"), "--id", window], check=True)
        try:
            code = self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            raise Failure("the program did not end")
        finally:
            self.end()
        if code != 0:
            raise Failure(f"the program ended with {code}")

    def end(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        self.reader.join(timeout=5)
        self.log.close()


def settle(copy, screen, moment, seconds, expected=(), before=None):
    """Waits until the `expected` calls were sent since `moment`, every call sent since then is
    answered and drawn by the page, and neither the trace nor the screen has changed for QUIET seconds; given `before` (a
    digest of the screen at `moment`), also until the screen has changed from it. Answers the calls,
    the time of the last answer or change on screen, and the time of the first change from `before`."""
    limit = time.monotonic() + seconds
    picture, changed = before or screen.digest(), None if before else moment
    first = changed
    while time.monotonic() < limit:
        time.sleep(0.02)
        now = screen.digest()
        if now != picture:
            picture, changed = now, time.monotonic()
            first = first or changed
        sent, answered, drawn, last = copy.progress(moment)
        settled = max(last, changed or moment)
        if (changed is not None and set(expected) <= set(sent) and sorted(sent) == sorted(answered) == sorted(drawn)
                and time.monotonic() - settled >= QUIET):
            return sent, settled, first
        if copy.process.poll() is not None:
            raise Failure("the program ended")
    unchanged = " (the screen did not change)" if changed is None else ""
    raise Failure(f"expected {list(expected)}; not settled within {seconds} s{unchanged}: {copy.since(moment)}")


def sidebar_button(view):
    """The sidebar's button of `view`, its name followed by its count of records where it shows one."""
    return re.compile(rf"{re.escape(view)}( [\d.]+)?")


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], check=True, capture_output=True, text=True).stdout.strip()


def respond(screen, key, seconds):
    """Presses `key`, which moves the keyboard focus, and answers how many seconds the page took to
    draw it: a page still busy with a view draws nothing until it is done."""
    before, pressed = screen.digest(), time.monotonic()
    xdotool("key", key)
    while time.monotonic() - pressed < seconds:
        if screen.digest() != before:
            return time.monotonic() - pressed
        time.sleep(0.01)
    raise Failure(f"the page did not answer {key} within {seconds} s")

