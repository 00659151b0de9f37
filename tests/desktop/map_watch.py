#!/usr/bin/env python3
"""Watches the X display for a window titled TITLE being shown, for a check that a window never
shows over a span: `map_watch.py TITLE` prints "watching" once it listens, then "shown ID" once
for each window titled TITLE mapped from then on, until it gets SIGTERM; it then reads every event
the server sent before the signal and exits 0. A poll of the visible windows would miss a window
shown and hidden between two looks; the server's map events miss none.
Without a window manager a top-level window is a child of the root, whose map events the root
reports; a window manager moves it into a frame first, so each new window is also asked for its
own."""
import ctypes
import os
import select
import signal
import sys

from x_library import Window, xlib

CREATE_NOTIFY, MAP_NOTIFY = 16, 19
STRUCTURE_NOTIFY, SUBSTRUCTURE_NOTIFY = 1 << 17, 1 << 19
SHOWN = set()


class Event(ctypes.Union):
    class Head(ctypes.Structure):
        # The fields a create and a map event share: the window is the second after the display.
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("reporting", Window), ("window", Window)]

    _fields_ = [("head", Head), ("pad", ctypes.c_long * 24)]


# A window gone before its name is read raises an X error, which by default ends the program.
ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, error: 0)
xlib.XSetErrorHandler(ignore_errors)


def title(display, window):
    name = ctypes.c_char_p()
    if not xlib.XFetchName(display, window, ctypes.byref(name)) or name.value is None:
        return None
    text = name.value
    xlib.XFree(name)
    return text


def handle(display, event, wanted):
    if event.head.type == CREATE_NOTIFY:
        xlib.XSelectInput(display, event.head.window, STRUCTURE_NOTIFY)
    # A top-level window's map reaches both the root's watch and its own: each window is told once.
    elif event.head.type == MAP_NOTIFY and event.head.window not in SHOWN and title(display, event.head.window) == wanted:
        SHOWN.add(event.head.window)
        print(f"shown {event.head.window}", flush=True)


def handle_queued(display, wanted):
    """Handles every event read from the server so far (XPending reads what has arrived)."""
    event = Event()
    while xlib.XPending(display):
        xlib.XNextEvent(display, ctypes.byref(event))
        handle(display, event, wanted)


def main():
    wanted = sys.argv[1].encode()
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    # The signal wakes the wait below through a pipe.
    stop, woken = os.pipe()
    os.set_blocking(woken, False)
    signal.set_wakeup_fd(woken)
    signal.signal(signal.SIGTERM, lambda *_: None)
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY)
    xlib.XSync(display, 0)
    print("watching", flush=True)
    connection = xlib.XConnectionNumber(display)
    while True:
        handle_queued(display, wanted)
        if stop in select.select([connection, stop], [], [])[0]:
            break
    # A round trip: every event of a change the server made before the signal is queued by then.
    xlib.XSync(display, 0)
    handle_queued(display, wanted)


if __name__ == "__main__":
    main()
