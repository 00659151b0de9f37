#!/usr/bin/env python3
"""Every dialog and picker of every view in the real window on a generated workshop, under the
current X display (run it in xvfb-run): a measure by hand, beside desktop_every_view.py, of how
long the page's main thread and the window's thread stall while each one opens.

One copy of the program (a QA build, traced, with its stall probes: src/shell/stall_probe.hpp)
starts on a copy of the workshop. In each view, opened from the sidebar, the script moves with
Tab, as a person does, until the page reports the focus on the control it wants (the page's
"velno-focus" line of a traced run), presses it, and waits until every call the page sent is
answered and drawn and the screen has stood still (never a fixed time). In a dialog it then goes
round every control with Tab and opens each picker: a native list with Space, the kit's picker
by the focus itself (it opens on focus), closing each with Escape, and closes the dialog with
Escape too (discarding what was chosen in it when the page asks first). Each row of the table is
one opening: the view, the dialog (and picker), the time until the screen settled, and the
longest stall of the page and of the window while it opened ("-" when none over 50 ms).

    desktop_every_dialog.py EXECUTABLE IDENTIFIER SCREENSHOTS_PREFIX
        (--workshop FOLDER | --generate WORKSHOP_TOOL SCALE) [--copy-in DIR]
        [--step-seconds N] [--only VIEW]... [--limits]

--workshop copies FOLDER (a workshop: vezivud.sqlite3 and inspection-media, as `velno_bench
--generate` writes it) into a temporary data folder under DIR (the program writes into its
database; FOLDER is left as it is); --generate makes one with the generator tool. --limits exits
1 when an opening stalled the page over 500 ms or the window over 100 ms; without it the script
fails only when the window cannot be driven.
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

from real_window import FOCUS, TITLE, Copy, Failure, Screen, settle, sidebar_button, xdotool

PAGE_LIMIT_MS, WINDOW_LIMIT_MS = 500, 100
PICKERS = {"select", "combobox"}
# The leave question's button that lets a dialog's choices go: the page shows it only there.
DISCARD = "Descartar edição e sair"
# Presses of Tab allowed to reach a control within a view or a dialog, and to go past every row of
# a list on the way: round a dialog holding one, or back to the sidebar from deep in a view's.
PRESSES, LONG_WAY = 80, 1000
# The key that picks an entry where a picker is wanted: the next entry of a closed native list, or
# the first of the kit's picker, which opened as the focus came.
CHOOSE = {"select": "Down", "combobox": "Return"}


@dataclass
class Press:
    """Moves to the control `name` and presses `key` there (keys apart by spaces, in turn): a
    choice a view or a dialog needs first; given `row`, an opening of its own, reported under
    that name. `backward` goes to it with shift+Tab."""
    name: str
    key: str
    row: str = None
    backward: bool = False


@dataclass
class Open:
    """A dialog or a form opened by `key` on the control `name` (a trailing "*" matches names
    starting with the rest). `pickers` names the pickers of a form drawn in the page itself; a dialog (None) keeps the focus inside, and every picker met going
    round it with Tab is opened. `then` are choices made once it is open (each followed by
    another round of its pickers). `back` names where the focus goes on closing when not to
    the opener (a text or a pattern, as `named` reads it)."""
    name: str
    key: str = "Return"
    pickers: list = None
    then: list = field(default_factory=list)
    back: object = None


# Each view (its sidebar button) and what a user opens there, in order.
VIEWS = [
    ("Clientes", [Open("Novo cliente")]),
    ("Veículos", [Open("Novo veículo")]),
    ("Funcionários", [Open("Novo funcionário")]),
    ("Vistorias", [Open("Nova vistoria", pickers=["Veículo", "Responsável pela vistoria"])]),
    ("Orçamentos", [Open("Novo orçamento", pickers=["Cliente do orçamento", "Responsável pelo orçamento"])]),
    ("Ordens de Serviço", [Open("Nova OS", then=[Press("A partir de orçamento aprovado", "Down", "OS avulsa")])]),
    # A move's dialog hands the focus back to its card's handle: the menu went with the move.
    ("Produção", [Open("Mover para *", "Down", back=re.compile(r"Mover (OS|tarefa) \d+"))]),
    # An order starts with no item: its product picker comes with the first one added.
    ("Estoque e compras", [Open("Novo produto"), Open("Movimentar"), Press("Compras", "Return", backward=True),
                           Open("Novo pedido", then=[Press("Adicionar item", "Return")])]),
    # Settled titles come first and cannot be settled again: the list is filtered to the overdue
    # ones (the third situation), as a generated workshop's unsettled titles all are.
    ("Financeiro", [Press("Responsável pelo registro", CHOOSE), Press("Situação", "Down Down Down"),
                    Open("Novo título a receber"), Open("Liquidar")]),
    ("Agenda operacional", [Open("Gerenciar recursos físicos"), Open("Novo atendimento")]),
]


def named(focus, wanted):
    """Whether the focused control is the one `wanted` names: a text ("Nova OS"; a trailing "*"
    takes the names it starts), or a pattern."""
    name = focus[1]
    if isinstance(wanted, re.Pattern):
        return wanted.fullmatch(name) is not None
    return name.startswith(wanted[:-1]) if wanted.endswith("*") else name == wanted


class Window:
    """The window driven with keys, reading where the focus went from the page's trace."""

    def __init__(self, copy, screen, seconds, report):
        self.copy, self.screen, self.seconds, self.report = copy, screen, seconds, report
        self.focus = None  # (kind, name) of the control the page last reported focused
        self.before = None  # the screen before the last Tab: the kit's picker opens as the focus comes

    def key(self, key):
        """Presses Tab or shift+Tab and waits for where the page put the focus (keeping the last
        when it reported none)."""
        self.before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", key)
        self.focus = self.copy.focus(moment, min(10, self.seconds)) or self.focus
        return moment

    def tap(self, key):
        """Presses `key` (one that may or may not move the focus) and waits until the page stands
        still."""
        moment = time.monotonic()
        xdotool("key", key)
        self.still(moment)
        self.focus = self.copy.focus(moment, 0) or self.focus
        return moment

    def reach(self, wanted, backward=False, presses=PRESSES):
        """Presses Tab (shift+Tab `backward`) until the focus stands on `wanted`; answers the
        moment of the last key."""
        if self.focus and named(self.focus, wanted):
            return time.monotonic()
        for _ in range(presses):
            moment = self.key("shift+Tab" if backward else "Tab")
            if self.focus and named(self.focus, wanted):
                return moment
        raise Failure(f"the focus never reached {wanted!r} (last on {self.focus})")

    def measure(self, view, item, moment, before):
        """Waits until the page has drawn what the key pressed at `moment` opened, and reports it."""
        try:
            _, settled, _ = settle(self.copy, self.screen, moment, self.seconds, before=before)
            self.running_again()
        except Failure:
            # Still busy at the bound: its row holds the stalls so far, marked as not settled.
            self.report(view, f"{item} (not settled)", self.seconds * 1000, self.copy.stalls(moment, time.monotonic()))
            raise Failure(f"{view}: {item}: not settled within {self.seconds:.0f} s") from None
        errors = self.copy.errors(moment)
        if errors:
            raise Failure(f"{view}: {item}: errors: {errors}")
        self.report(view, item, (settled - moment) * 1000, self.copy.stalls(moment, time.monotonic()))

    def running_again(self):
        """Once an opening has settled: the page is known to run again (a stall is told only once
        it ends). Here the settling tells enough; a measure that needs more waits for more."""

    def still(self, moment):
        """Waits until the screen and the trace stand still after the key pressed at `moment`."""
        settle(self.copy, self.screen, moment, self.seconds)

    def press(self, view, step, prefix=""):
        self.reach(step.name, backward=step.backward)
        self.still(time.monotonic())
        key = step.key.get(self.focus[0], "Down") if isinstance(step.key, dict) else step.key
        before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", *key.split())
        if step.row:
            self.measure(view, f"{prefix}{step.row}", moment, before)
        else:
            self.still(moment)
        self.focus = self.copy.focus(moment, 0) or self.focus

    def open_picker(self, view, item, moment):
        """Opens the picker the focus stands on (the kit's opened as the focus came at `moment`),
        reports it, and closes it again with Escape."""
        if self.focus[0] == "select":
            self.still(moment)
            before, moment = self.screen.digest(), time.monotonic()
            xdotool("key", "space")
        else:
            before = self.before
        self.measure(view, item, moment, before)
        before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", "Escape")
        settle(self.copy, self.screen, moment, self.seconds, before=before)

    def round_of_pickers(self, view, dialog):
        """Goes round the dialog holding the focus with Tab, opening each picker it meets."""
        seen = []
        for _ in range(LONG_WAY):
            moment = self.key("Tab")
            if self.focus in seen[:1]:
                return
            seen.append(self.focus)
            if self.focus[0] in PICKERS:
                self.open_picker(view, f"{dialog} > {self.focus[1]}", moment)
            else:
                self.still(moment)
        raise Failure(f"{view}: {dialog}: the focus never came round again: {seen}")

    def open(self, view, dialog):
        self.reach(dialog.name)
        self.still(time.monotonic())
        opener = self.focus
        before, moment = self.screen.digest(), time.monotonic()
        xdotool("key", dialog.key)
        title = dialog.name.removesuffix(" *")
        self.measure(view, title, moment, before)
        self.focus = self.copy.focus(moment, 0) or self.focus
        if dialog.pickers is not None:
            for picker in dialog.pickers:
                moment = self.reach(picker)
                if self.focus[0] in PICKERS:
                    self.open_picker(view, f"{title} > {picker}", moment)
            return
        self.round_of_pickers(view, title)
        for step in dialog.then:
            self.press(view, step, f"{title} > ")
            self.round_of_pickers(view, f"{title} > {step.row or step.name}")
        # Escape closes the dialog, the focus going back to its opener (a picker standing open
        # under the focus takes the first Escape; a dialog holding what was chosen in it asks
        # first, and the choices are discarded).
        for _ in range(3):
            moment = self.tap("Escape")
            if DISCARD in (self.copy.screen_text(moment, 0) or ""):
                self.reach(DISCARD, presses=3)
                self.tap("Return")
            if self.focus == opener or (dialog.back and named(self.focus, dialog.back)):
                return
        raise Failure(f"{view}: {dialog.name} did not close with Escape")


def visit(exe, env, work, screen, pictures, seconds, only, report):
    copy = Copy(exe, env, os.path.join(work, "copy.log"))
    picture = f"{pictures}dialog-start.png"
    try:
        copy.wait_for("velno-trace: page loaded velno://app/index.html", 60)
        copy.wait_for("velno-trace: command load_personalization", max(30, seconds))
        settle(copy, screen, 0, max(60, seconds))
        window = xdotool("search", "--onlyvisible", "--name", f"^{TITLE}$")
        if len(window.split()) != 1:
            raise Failure(f"expected one window titled {TITLE}, found: {window!r}")
        xdotool("windowfocus", "--sync", window)
        driver = Window(copy, screen, seconds, report)
        driver.key("Tab")  # the sidebar's first button
        first = True
        for position, (view, steps) in enumerate(VIEWS, 1):
            if only and view not in only:
                continue
            picture = f"{pictures}dialog-{position:02d}.png"
            # From the sidebar's first button the views lie ahead; from a view's content, behind,
            # past every control above the focus: a long table's rows among them, when a step went
            # deep into it looking for a control it never found.
            driver.reach(sidebar_button(view), backward=not first, presses=LONG_WAY)
            first = False
            before, moment = screen.digest(), time.monotonic()
            xdotool("key", "Return")
            try:
                settle(copy, screen, moment, seconds, before=before)
            except Failure as failure:
                raise Failure(f"{view}: {failure}") from None
            for step in steps:
                try:
                    if isinstance(step, Open):
                        driver.open(view, step)
                    else:
                        driver.press(view, step)
                except Failure as failure:
                    # One opening that cannot be driven leaves the others to measure: its row
                    # says why, and Escape leaves what it opened.
                    if copy.process.poll() is not None:
                        raise
                    subprocess.run(["import", "-window", "root", picture], check=False)
                    report(view, f"{step.name}: FAILED ({str(failure)[:300]}; screen: {picture})", None, None)
                    for _ in range(2):
                        driver.tap("Escape")
                    break
        copy.close(window)
    except Failure as failure:
        if subprocess.run(["import", "-window", "root", picture], check=False).returncode != 0:
            picture = "(none: the picture could not be written)"
        copy.end()
        raise Failure(f"{failure}; screen: {picture}; log: {copy.log.name}") from None
    except BaseException:
        copy.end()
        raise


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("exe")
    parser.add_argument("identifier")
    parser.add_argument("pictures")
    add_workshop_arguments(parser, "an opening")
    parser.add_argument("--only", action="append", default=[], help="a view to open (all when none)")
    options = parser.parse_args()
    folder = os.path.dirname(os.path.abspath(options.pictures))
    if not os.path.isdir(folder):
        print(f"FAIL: the screenshot folder {folder} does not exist")
        return 2

    work = tempfile.mkdtemp(prefix="velno-every-dialog-", dir=options.copy_in)
    keep_logs = False
    try:
        # A page question (discard a dialog's choices) is answered OK: nothing is ever saved here.
        env = measured_copy(options, work, "confirm")
        rows, failed = [], []

        def report(view, item, milliseconds, stalls):
            if stalls is None:
                failed.append(item)
                print(f"  {view}: {item}", flush=True)
                return
            keep_row(rows, view, item, milliseconds, stalls)

        try:
            visit(options.exe, env, work, Screen(), options.pictures, options.step_seconds, options.only, report)
        except Failure as failure:
            keep_logs = True
            print(f"FAIL: {failure}")
        over = print_table(rows, "dialog / picker", "openings")
        if failed:
            print(f"{len(failed)} openings could not be driven (above)")
        if keep_logs or failed:
            keep_logs = True
            return 1
        return 1 if options.limits and over else 0
    finally:
        leave_work(work, keep_logs)


def keep_row(rows, view, item, milliseconds, stalls):
    """Keeps one measured row for the table (see print_table) and prints it as it comes."""
    rows.append((view, item, milliseconds, stalls["page"], stalls["window"]))
    print(f"  {view}: {item}: {milliseconds:.0f} ms, page {stalls['page'] or '-'}, window {stalls['window'] or '-'}",
          flush=True)


def leave_work(work, keep_logs):
    """Removes the copy of the workshop, and the work folder with its logs unless they are kept."""
    shutil.rmtree(os.path.join(work, "data"), ignore_errors=True)
    if keep_logs:
        print(f"logs kept in {work}")
    else:
        shutil.rmtree(work, ignore_errors=True)


def add_workshop_arguments(parser, action):
    """The arguments of a measure on a copy of a workshop: where it comes from, how long `action`
    may take to settle, and whether the limits fail the run."""
    source = parser.add_mutually_exclusive_group(required=True)
    source.add_argument("--workshop", help="a workshop folder, copied before the run")
    source.add_argument("--generate", nargs=2, metavar=("WORKSHOP_TOOL", "SCALE"))
    parser.add_argument("--copy-in", help="where the copy of the workshop goes (a temporary folder)")
    parser.add_argument("--step-seconds", type=float, default=180, help=f"how long {action} may take to settle")
    parser.add_argument("--limits", action="store_true",
                        help=f"exit 1 over {PAGE_LIMIT_MS} ms of page stall or {WINDOW_LIMIT_MS} ms of window stall")


def measured_copy(options, work, message_answer):
    """Copies (or generates) the workshop the options name into `work`, and answers the
    environment of a traced QA window with its stall probes on it, answering the page's
    questions with `message_answer`."""
    runtime = os.path.join(work, "run")
    os.mkdir(runtime, 0o700)
    data_home = os.path.join(work, "data")
    target = os.path.join(data_home, options.identifier)
    if options.workshop:
        os.makedirs(data_home)
        subprocess.run(["cp", "-a", "--reflink=auto", options.workshop, target], check=True)
    else:
        tool, scale = options.generate
        subprocess.run([tool, target, scale], check=True)
    env = dict(os.environ, XDG_DATA_HOME=data_home, XDG_RUNTIME_DIR=runtime, VELNO_QA_TRACE="1",
               VELNO_QA_STALLS="1", VELNO_QA_MESSAGE_ANSWER=message_answer, GTK_OVERLAY_SCROLLING="0")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def print_table(rows, heading, things):
    """Prints the rows (view, item, settled, page stall, window stall) and how many of the
    `things` went over the limits; answers those."""
    view_width = max([len("view")] + [len(row[0]) for row in rows])
    item_width = max([len(heading)] + [len(row[1]) for row in rows])
    print(f"{'view':{view_width}}  {heading:{item_width}}  {'settled':>9}  {'page stall':>10}  {'window stall':>12}")
    for view, item, milliseconds, page, window in rows:
        marks = (f"{page} ms" if page else "-", f"{window} ms" if window else "-")
        over = " over" if (page or 0) > PAGE_LIMIT_MS or (window or 0) > WINDOW_LIMIT_MS else ""
        print(f"{view:{view_width}}  {item:{item_width}}  {milliseconds:7.0f} ms  {marks[0]:>10}  {marks[1]:>12}{over}")
    over = [row for row in rows if (row[3] or 0) > PAGE_LIMIT_MS or (row[4] or 0) > WINDOW_LIMIT_MS]
    print(f"{len(over)} of {len(rows)} {things} over {PAGE_LIMIT_MS} ms of page stall or {WINDOW_LIMIT_MS} ms of window stall")
    return over


if __name__ == "__main__":
    sys.exit(main())
