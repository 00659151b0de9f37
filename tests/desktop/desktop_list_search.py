#!/usr/bin/env python3
"""Opening the big lists and typing in their search box, in the real window on a generated
workshop, under the current X display (run it in xvfb-run): a measure by hand, beside
desktop_every_dialog.py, of how long the page's main thread and the window's thread stall where a
workshop types most.

One copy of the program (a QA build, traced, with its stall probes: src/shell/stall_probe.hpp)
starts on a copy of the workshop. Each list is opened from the sidebar with the keyboard, the
focus is moved with Tab to the top bar's search box, and a word is typed one key at a time, each
key once the page has drawn the last one and stood still (never a fixed time); then the box is
cleared (ctrl+a, BackSpace). Then every list is opened again, and its first key typed and cleared
again. Each row of the table is one action: the list, the action, the time until the screen
settled, and the longest stall of the page and of the window meanwhile ("-" when none over 50
ms). The page's memory (the resident size of WebKit's web process) is printed after the start,
after each round of openings and after the typing.

    desktop_list_search.py EXECUTABLE IDENTIFIER SCREENSHOTS_PREFIX
        (--workshop FOLDER | --generate WORKSHOP_TOOL SCALE) [--copy-in DIR] [--word TEXT]
        [--keep-log FILE] [--step-seconds N] [--limits]

--workshop copies FOLDER (as `velno_bench --generate` writes it) into a temporary data folder
under DIR (the program writes into its database; FOLDER is left as it is); --generate makes one
with the generator tool. --limits exits 1 when an action stalled the page over 500 ms or the
window over 100 ms.
"""
import argparse
import os
import subprocess
import sys
import tempfile
import time

from desktop_every_dialog import LONG_WAY, Window, add_workshop_arguments, keep_row, leave_work, measured_copy, print_table
from real_window import TITLE, Copy, Failure, Screen, settle, sidebar_button, xdotool

# Each list with its search box's accessible name (the shell's, by view).
LISTS = [
    ("Clientes", "Buscar clientes, placas ou veículos"),
    ("Veículos", "Buscar clientes, placas ou veículos"),
    ("Vistorias", "Buscar clientes, placas ou veículos"),
    ("Orçamentos", "Buscar número, cliente, veículo ou placa"),
    ("Ordens de Serviço", "Buscar número, cliente, veículo ou placa"),
]


def page_memory(copy):
    """The resident size, in MB, of the web processes under the program (WebKit's page process)."""
    table = subprocess.run(["ps", "-e", "-o", "pid=,ppid=,rss=,comm="], capture_output=True, text=True).stdout
    rows = [line.split(None, 3) for line in table.splitlines()]
    parent = {pid: ppid for pid, ppid, _, _ in rows}
    total = 0
    for pid, _, rss, name in rows:
        if not name.startswith("WebKitWebProces"):
            continue
        up = parent.get(pid)
        while up not in (None, "0", "1", str(copy.process.pid)):
            up = parent.get(up)
        if up == str(copy.process.pid):
            total += int(rss)
    return total / 1024


class Typist(Window):
    """The window driver of the dialog measure, typing in the search box too."""

    def open_list(self, view, item, backward):
        """Opens `view` from the sidebar: its button lies ahead of the sidebar's first one, and
        behind the search box (the top bar follows the sidebar)."""
        self.reach(sidebar_button(view), backward=backward, presses=LONG_WAY)
        self.still(time.monotonic())
        before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", "Return")
        self.measure(view, item, moment, before)

    def running_again(self):
        """A stall is told when it ends, and a page may draw a key before it filters, standing
        still meanwhile: the caret blinking in the search box, or the focus ring moving on from the
        sidebar's button (Tab, on the way to the box), tells that the page runs again."""
        if self.focus and self.focus[0] == "input":
            still, limit = self.screen.digest(), time.monotonic() + self.seconds
            while self.screen.digest() == still:
                if time.monotonic() > limit:
                    raise Failure("the caret never blinked")
                time.sleep(0.01)
        else:
            self.key("Tab")

    def type_key(self, view, key, item):
        before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", key)
        self.measure(view, item, moment, before)

    def clear(self, view):
        self.tap("ctrl+a")
        self.type_key(view, "BackSpace", "clearing the box")


def visit(exe, env, log, screen, seconds, word, report, memory):
    copy = Copy(exe, env, log)
    try:
        copy.wait_for("velno-trace: page loaded velno://app/index.html", 60)
        copy.wait_for("velno-trace: command load_personalization", max(30, seconds))
        settle(copy, screen, 0, max(60, seconds))
        memory("after the start", page_memory(copy))
        window = xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
        if len(window.split()) != 1:
            raise Failure(f"expected one window titled {TITLE}, found: {window!r}")
        xdotool("windowfocus", "--sync", window)
        typist = Typist(copy, screen, seconds, report)
        typist.key("Tab")  # the sidebar's first button
        first = True
        for again in (False, True):
            keys = word[:1] if again else word
            for view, search in LISTS:
                typist.open_list(view, "opening again" if again else "opening", backward=not first)
                first = False
                typist.reach(search, presses=LONG_WAY)
                for typed in range(1, len(keys) + 1):
                    typist.type_key(view, keys[typed - 1], f"key {typed}: {keys[:typed]!r}")
                typist.clear(view)
            memory("after opening every list again" if again else "after opening every list and typing", page_memory(copy))
        copy.close(window)
    except Failure as failure:
        copy.end()
        raise Failure(f"{failure}; log: {copy.log.name}") from None
    except BaseException:
        copy.end()
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("identifier")
    parser.add_argument("pictures")
    add_workshop_arguments(parser, "an action")
    parser.add_argument("--word", default="Silva", help="the text typed in each list's search box")
    parser.add_argument("--keep-log", help="where the program's output is kept (else a temporary file)")
    options = parser.parse_args()

    work = tempfile.mkdtemp(prefix="velno-list-search-", dir=options.copy_in)
    keep_logs = False
    try:
        env = measured_copy(options, work, "cancel")
        rows = []

        def report(view, item, milliseconds, stalls):
            keep_row(rows, view, item, milliseconds, stalls)

        def memory(moment, megabytes):
            print(f"page memory {moment}: {megabytes:.0f} MB", flush=True)

        try:
            log = options.keep_log or os.path.join(work, "copy.log")
            visit(options.exe, env, log, Screen(), options.step_seconds, options.word, report, memory)
        except Failure as failure:
            keep_logs = True
            print(f"FAIL: {failure}")
            subprocess.run(["import", "-window", "root", f"{options.pictures}list-search-failed.png"], check=False)
        over = print_table(rows, "action", "actions")
        if keep_logs:
            return 1
        return 1 if options.limits and over else 0
    finally:
        leave_work(work, keep_logs)


if __name__ == "__main__":
    sys.exit(main())
