#!/usr/bin/env python3
"""Every view of the real window on a generated workshop, under the current X display (the CTest
wraps it in xvfb-run). One copy of the program starts on the workshop; once its start-up is
answered and painted, each view is opened from the sidebar with the keyboard, its button reached
with Tab by its name (the page's "velno-focus" line of a traced run), then each view again; each
time the test waits until the calls the view sends on opening are answered, the page has drawn
each answer, and neither the trace (files served, calls, answers, drawings) nor the screen
changes any more. A view fails when a call is refused, the page's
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
import itertools
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from real_window import SCREEN_TEXT, TITLE, Copy, Failure, Screen, respond, settle, sidebar_button, xdotool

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
OVERFLOW = "velno-overflow: "
# Words a Portuguese screen never shows: the English of the browser's and the toolkit's own texts,
# and Windows wording.
ENGLISH = re.compile(r"\b(Please|Cancel|Open|Save|Select|Choose|Browse|Loading|Search|Submit|Close|Delete|Today|"
                     r"Clear|Invalid|Untitled|No file chosen|mm/dd/yyyy|Windows|AppData|MSIX)\b")


def take_picture(picture):
    if subprocess.run(["import", "-window", "root", picture], check=False).returncode != 0:
        raise Failure(f"the screenshot {picture} could not be written")


def sidebar_position(focus):
    """The place in VIEWS of the sidebar button holding the focus ((kind, name) or None); None
    when the focus is elsewhere."""
    for position, (view, _) in enumerate(VIEWS):
        if focus and focus[0] == "button" and sidebar_button(view).fullmatch(focus[1]):
            return position
    return None


def reach(copy, view, focus, origin, seconds):
    """Moves the focus from `focus` to the sidebar button of `view` with Tab, or shift+Tab when
    the button lies before `origin` (the place in VIEWS of the last view opened; -1 before any),
    one key at a time, each once the page has reported where the last one put it: keys pressed
    while the page still draws take the focus where it can go, and only the name tells when the
    button is reached. Answers the focus."""
    target = [name for name, _ in VIEWS].index(view)
    key = "Tab" if target > origin else "shift+Tab"
    for _ in range(40):
        if sidebar_position(focus) == target:
            return focus
        moment = time.monotonic()
        xdotool("key", key)
        focus = copy.focus(moment, seconds) or focus
    raise Failure(f"the focus never reached the sidebar's {view!r} with {key} (last on {focus})")


def visit_views(exe, env, work, screen, pictures, seconds, skipped, report):
    """Opens every view in turn in one copy, then every view again, calling `report(view,
    milliseconds, calls, call times, stalls, first change)` for each, and first for the start (no
    milliseconds).
    Each view's sidebar button is reached by its name (see `reach`); the page starts on the first
    view, which is opened last, back from the last one. A view's time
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
        moment = time.monotonic()
        respond(screen, "Tab", max(60, seconds))  # the first view's button
        focus, opened = copy.focus(moment, max(60, seconds)), -1
        held = set()  # the kept lists answered so far
        for reopened, position in itertools.product((False, True), [*range(2, len(VIEWS) + 1), 1]):
            view, expected = VIEWS[position - 1]
            if view in skipped:
                continue
            picture = f"{pictures}{'again-' if reopened else ''}{position:02d}.png"
            if sidebar_position(focus) != position - 1:
                unfocused, moved = screen.digest(), time.monotonic()
                try:
                    focus = reach(copy, view, focus, opened, seconds)
                except Failure as failure:
                    raise Failure(f"{view}: {failure}") from None
                # The focus drawn on the view's button, so that the key's first change is the view's.
                settle(copy, screen, moved, 30, before=unfocused)
            before, pressed = screen.digest(), time.monotonic()
            xdotool("key", "Return")
            try:
                calls, settled, first = settle(copy, screen, pressed, seconds, expected, before)
                moment = time.monotonic()
                busy = respond(screen, "Tab", seconds)
                focus, opened = copy.focus(moment, seconds), position - 1
            except Failure as failure:
                raise Failure(f"{view}: {failure}") from None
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
