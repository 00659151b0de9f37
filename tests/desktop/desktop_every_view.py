#!/usr/bin/env python3
"""Every view of the real window on a generated workshop, under the current X display (the CTest
wraps it in xvfb-run). One copy of the program starts on the workshop; once its start-up is
answered and painted, each view is opened from the sidebar with the keyboard, then each view
again; each time the test waits until the calls the view sends on opening are answered, the
page has drawn each answer, and neither the trace (files served, calls, answers, drawings) nor
the screen changes any more. A view fails when a call is refused, the page's
console reports an error (a script error, or a screen that failed to render), or it has not
changed the screen, settled and drawn the next key within 30 seconds (`--view-seconds`, which
also bounds the start-up), or its text (the page's "velno-text" line of a traced run) shows a word of
the system's English or of Windows: the CTest runs it under the C locale, where GTK, WebKit and the
page engine fall back to English; or a table of it is wider than the window leaves it (the page's
"velno-overflow" line), its last columns or row actions behind a sideways scrollbar. Prints each
view's time (see `visit_views`), and for a view opened again the time from its key to the first
change of the screen;
`--within-ms` also fails a view slower than that (for runs by hand on a large workshop: the tests
themselves bound no time); `--calls` prints when each call of a view was sent and answered;
`--stalls` prints the longest stall of the window's thread and of the page's main thread while
each view opened (the probes of a QA build, src/shell/stall_probe.hpp: gaps above 50 ms between
turns of a 10 ms timer on each thread; "-" when none).

    desktop_every_view.py EXECUTABLE IDENTIFIER SCREENSHOTS_PREFIX
        (--generate WORKSHOP_TOOL SCALE | --data-home DIR) [--within-ms N] [--view-seconds N]
        [--skip VIEW]... [--calls] [--stalls]

--generate makes the workshop in a temporary folder with the generator tool; --data-home runs on
DIR/IDENTIFIER as it is (a real copy: the program writes into its database).
"""
import argparse
import ctypes
import hashlib
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
TITLE = "VELNO Vezivud"
# Each view and the calls it sends on opening: the views of the registers read the workspace the
# page holds since its start, a list read by an earlier view is kept (the employees, the
# inspections), and lists only a dialog uses are read when it opens.
VIEWS = [
    ("Visão geral", ["load_operations_dashboard"]),
    ("Clientes", []),
    ("Veículos", []),
    ("Funcionários", ["list_employees"]),
    ("Vistorias", ["list_inspections"]),
    ("Orçamentos", ["list_estimates"]),
    ("Ordens de Serviço", ["list_service_orders"]),
    ("Produção", ["load_production_board"]),
    ("Estoque e compras", ["load_inventory"]),
    ("Financeiro", ["load_finance"]),
    ("Agenda operacional", ["load_agenda"]),
    ("Relatórios", ["load_report"]),
    ("Minha oficina", ["load_specialties", "maintenance_status"]),
]
# The whole lists the page keeps once received: nothing changes data while the views are visited,
# so a view asks again only for the lists it reads on opening (above), never for another one held.
KEPT_LISTS = {"list_inspections", "list_estimates", "list_service_orders", "list_approved_order_sources",
              "list_employees", "load_inventory", "load_finance"}
CONSOLE_ERROR = re.compile(r"\b(CONSOLE|JS) ERROR\b")
STALL = re.compile(r"velno-stall: (window|page) (\d+) ms")
# The page's own line once an answer's frame is drawn (a traced run): an answer the core has
# sent may still be on its way to the page, or being parsed, while the screen stands still.
TIMING = "velno-timing: "
SCREEN_TEXT = "velno-text: "
OVERFLOW = "velno-overflow: "
# Words a Portuguese screen never shows: the English of the browser's and the toolkit's own texts,
# and Windows wording.
ENGLISH = re.compile(r"\b(Please|Cancel|Open|Save|Select|Choose|Browse|Loading|Search|Submit|Close|Delete|Today|"
                     r"Clear|Invalid|Untitled|No file chosen|mm/dd/yyyy|Windows|AppData|MSIX)\b")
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


def take_picture(picture):
    if subprocess.run(["import", "-window", "root", picture], check=False).returncode != 0:
        raise Failure(f"the screenshot {picture} could not be written")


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


def visit_views(exe, env, work, screen, pictures, seconds, skipped, report):
    """Opens every view in turn in one copy, then every view again, calling `report(view,
    milliseconds, calls, call times, stalls, first change)` for each, and first for the start (no
    milliseconds).
    The sidebar keeps the focus on the button of the view it opened, so Tab reaches the next one;
    the page starts on the first view, which is opened last, back from the last one. A view's time
    runs from its key until its calls are answered and the screen is still, plus the time the
    page then takes to draw the focus moving on (a page still busy shows a still screen). Opened
    again, a view also reports its key's first change of the screen: its kept rows (or a loading
    line) show there, where a view waiting for its new answer leaves the last one on screen."""
    copy = Copy(exe, env, os.path.join(work, "copy.log"))
    picture = f"{pictures}start.png"
    try:
        copy.wait_for("velno-trace: page loaded velno://app/index.html", 60)
        copy.wait_for("velno-trace: command load_personalization", max(30, seconds))
        settle(copy, screen, 0, max(60, seconds))
        report("(start)", None, [], [], copy.stalls(0, time.monotonic()), None)
        window = xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
        if len(window.split()) != 1:
            raise Failure(f"expected one window titled {TITLE}, found: {window!r}")
        xdotool("windowfocus", "--sync", window)
        respond(screen, "Tab", max(60, seconds))  # the first view's button
        focused = 1
        held = set()  # the kept lists answered so far
        for reopened, position in itertools.product((False, True), [*range(2, len(VIEWS) + 1), 1]):
            view, expected = VIEWS[position - 1]
            if view in skipped:
                continue
            picture = f"{pictures}{'again-' if reopened else ''}{position:02d}.png"
            moves = ["Tab"] * (position - focused) if position > focused else ["shift+Tab"] * (focused - position)
            if moves:
                unfocused, moved = screen.digest(), time.monotonic()
                xdotool("key", *moves)
                # The focus drawn on the view's button, so that the key's first change is the view's.
                settle(copy, screen, moved, 30, before=unfocused)
            before, pressed = screen.digest(), time.monotonic()
            xdotool("key", "Return")
            try:
                calls, settled, first = settle(copy, screen, pressed, seconds, expected, before)
                busy = respond(screen, "Tab", seconds)
            except Failure as failure:
                raise Failure(f"{view}: {failure}") from None
            focused = position + 1
            again = sorted((held & set(calls)) - set(expected))
            if again:
                raise Failure(f"{view}: asked again for {again}, which the page already holds")
            held |= KEPT_LISTS & set(calls)
            errors = copy.errors(0)
            if errors:
                raise Failure(f"errors on {view}: {errors}")
            text = copy.screen_text(pressed)
            if text is None:
                raise Failure(f"{view}: the page wrote no screen text")
            english = sorted({match.group(0) for match in ENGLISH.finditer(text)})
            if english:
                raise Failure(f"{view}: English or Windows words on screen: {english}")
            overflow = [line.split(OVERFLOW, 1)[1] for _, line in copy.since(pressed) if OVERFLOW in line]
            if overflow:
                raise Failure(f"{view}: a table wider than the window: {overflow[-1]}")
            take_picture(picture)
            report(f"{view} again" if reopened else view, (settled - pressed + busy) * 1000, calls,
                   copy.call_times(pressed), copy.stalls(pressed, time.monotonic()),
                   (first - pressed) * 1000 if reopened else None)
        copy.close(window)
    except Failure as failure:
        subprocess.run(["import", "-window", "root", picture], check=False)
        copy.end()
        raise Failure(f"{failure}; screen: {picture}; log: {copy.log.name}") from None
    except BaseException:
        copy.end()  # whatever stopped the test, the window it started does not outlive it
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("identifier")
    parser.add_argument("pictures")
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--generate", nargs=2, metavar=("WORKSHOP_TOOL", "SCALE"))
    source.add_argument("--data-home")
    parser.add_argument("--within-ms", type=float)
    parser.add_argument("--view-seconds", type=float, default=30, help="how long a view may take to settle")
    parser.add_argument("--calls", action="store_true", help="print when each call was sent and answered")
    parser.add_argument("--skip", action="append", default=[], help="a view not to open (by hand)")
    parser.add_argument("--stalls", action="store_true", help="print the longest stall of each thread per view")
    options = parser.parse_args()
    folder = os.path.dirname(options.pictures) or "."
    if not os.path.isdir(folder):
        print(f"FAIL: the screenshot folder {folder} does not exist")
        return 1

    work = tempfile.mkdtemp(prefix="velno-every-view-")
    keep_logs = False
    try:
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        data_home = options.data_home or os.path.join(work, "data")
        if options.generate:
            tool, scale = options.generate
            subprocess.run([tool, os.path.join(data_home, options.identifier), scale], check=True)
        env = dict(os.environ, XDG_DATA_HOME=data_home, XDG_RUNTIME_DIR=runtime, VELNO_QA_TRACE="1",
                   VELNO_QA_MESSAGE_ANSWER="cancel",
                   # An overlay scrollbar fades out for seconds after a list appears: the screen
                   # keeps changing although the view is drawn, and a view would wait for the fade.
                   GTK_OVERLAY_SCROLLING="0")
        if options.stalls:
            env["VELNO_QA_STALLS"] = "1"
        env.pop("WAYLAND_DISPLAY", None)
        screen = Screen()
        slow = []

        def report(view, milliseconds, calls, times, stalls, first_change):
            longest = ""
            if options.stalls:
                longest = "  stalls: window {}, page {}".format(
                    *(f"{stalls[thread]} ms" if stalls[thread] else "-" for thread in ("window", "page")))
            if milliseconds is None:
                if longest:
                    print(f"{view:26s} {'':10s}{longest}", flush=True)
                return
            changed = "" if first_change is None else f"  first change {first_change:5.0f} ms"
            print(f"{view:26s} {milliseconds:7.0f} ms  {', '.join(calls) or '(the workspace held)'}{changed}{longest}",
                  flush=True)
            if options.calls:
                for name, sent, answered in times:
                    print(f"    {name:30s} sent {sent * 1000:7.0f} ms, answered {answered * 1000:7.0f} ms", flush=True)
            if options.within_ms is not None and milliseconds > options.within_ms:
                slow.append(view)

        try:
            visit_views(options.exe, env, work, screen, options.pictures, options.view_seconds, options.skip, report)
        except Failure as failure:
            keep_logs = True
            print(f"FAIL: {failure}")
            return 1
        if slow:
            print(f"FAIL: slower than {options.within_ms:.0f} ms: {', '.join(slow)}")
            return 1
        print(f"desktop every-view test passed; screenshots: {options.pictures}NN.png")
        return 0
    finally:
        if keep_logs:
            print(f"logs kept in {work}")
            shutil.rmtree(os.path.join(work, "data"), ignore_errors=True)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
