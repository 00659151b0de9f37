#!/usr/bin/env python3
"""Asks an X window to close, as a window manager's close button does (a WM_DELETE_WINDOW
client message): `close_window.py TITLE` the first window titled TITLE, `close_window.py --id ID`
the window ID (decimal, as xdotool prints it), useful when a dialog bears the same title.
With `--when-logged FILE TEXT N` first, it prints "watching" once it reads FILE, and sends the
request the moment TEXT shows in FILE more than N times (what FILE gains read every few
milliseconds, for up to 120 seconds): a close that races what the program does right after
writing TEXT. Exits 1 when no window titled TITLE exists or TEXT does not show that often."""
import ctypes
import sys
import time

from x_library import Window, xlib


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", Window), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]


def find(display, window, title):
    name = ctypes.c_char_p()
    if xlib.XFetchName(display, window, ctypes.byref(name)) and name.value == title:
        return window
    root, parent, children, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
    if not xlib.XQueryTree(display, window, ctypes.byref(root), ctypes.byref(parent), ctypes.byref(children),
                           ctypes.byref(count)):
        return None
    for index in range(count.value):
        found = find(display, children[index], title)
        if found:
            return found
    return None


arguments = sys.argv[1:]
if arguments[0] == "--when-logged":
    log, text, times, arguments = arguments[1], arguments[2], int(arguments[3]), arguments[4:]

    deadline = time.monotonic() + 120
    with open(log, encoding="utf-8", errors="replace") as lines:
        print("watching", flush=True)
        # Only what the file gained is read each time, with the end of the last read kept: a
        # text split between two reads is counted once, whole.
        shown, kept = 0, ""
        while shown <= times:
            read = kept + lines.read()
            shown += read.count(text)
            kept = read[-(len(text) - 1):] if len(text) > 1 else ""
            if time.monotonic() > deadline:
                sys.exit(1)
            time.sleep(0.002)

display = xlib.XOpenDisplay(None)
if not display:
    sys.exit("no X display")
if arguments[0] == "--id":
    target = int(arguments[1])
else:
    target = find(display, xlib.XDefaultRootWindow(display), arguments[0].encode())
if not target:
    sys.exit(1)
event = ClientMessage()
event.type = 33  # ClientMessage
event.window = target
event.message_type = xlib.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.format = 32
event.data[0] = xlib.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.data[1] = 0  # CurrentTime
xlib.XSendEvent(display, target, 0, 0, ctypes.byref(event))
xlib.XFlush(display)
