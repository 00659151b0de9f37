#!/usr/bin/env python3
"""Scrolling the customers view in the real window (WebKitGTK under its own Xvfb), frame by frame,
beside copies of the same screen without the application's code (the same rows kept to the
view by a few lines of plain script, all rows static, no rows) in the same window and run.

    desktop_scroll.py BUILD_DIR (--workshop DIR | --data-home DIR) [--keep-log FILE]

--workshop DIR copies DIR's database for real (the program writes into it) and hard-links its
inspection-media folder into a temporary data folder (DIR itself is never written: give it the
generated ten-year workshop's folder); --data-home runs on DIR/IDENTIFIER as it is, for
repeated runs on one copy. The window (velno-vezivud-qa, 1360x900) opens the scroll probe page
(VELNO_QA_PAGE=scroll-probe.html: the application's page and ui/src/testing/scrollProbe.ts,
which says what each pass does). Prints each pass and the median of dropped frames per kind and
step: the static copy's drops are the environment's own (software painting under Xvfb), the
list's beyond them are the list's; the plain copy shows what a bare list adding and removing its
rows one at a time drops in the same window.
"""
import argparse
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

IDENTIFIER = "com.velnodigital.vezivud.qa.desktop-tests"
PASS = re.compile(r"velno-scroll: (\w+) step (\d+) px: dropped (\d+) of (\d+)")


def copy_workshop(source, data_home):
    """A data folder of the program holding a real copy of `source`'s database and its photos linked."""
    folder = os.path.join(data_home, IDENTIFIER)
    os.makedirs(folder)
    for name in ("vezivud.sqlite3", "vezivud.sqlite3-wal"):
        if os.path.exists(os.path.join(source, name)):
            shutil.copyfile(os.path.join(source, name), os.path.join(folder, name))
    media = os.path.join(source, "inspection-media")
    if os.path.isdir(media):
        subprocess.run(["cp", "-al", media, os.path.join(folder, "inspection-media")], check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    where = parser.add_mutually_exclusive_group(required=True)
    where.add_argument("--workshop")
    where.add_argument("--data-home")
    parser.add_argument("--keep-log")
    options = parser.parse_args()
    exe = os.path.join(os.path.abspath(options.build), "velno-vezivud-qa")
    work = tempfile.mkdtemp(prefix="velno-desktop-scroll-")
    # A display number no other X server holds: Xvfb picks it and tells it through a pipe.
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1360x900x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, pass_fds=(write_end,))
    os.close(write_end)
    with os.fdopen(read_end) as chosen:
        display = ":" + chosen.readline().strip()
    program = None
    try:
        data_home = options.data_home
        if options.workshop:
            data_home = os.path.join(work, "data")
            started = time.monotonic()
            copy_workshop(options.workshop, data_home)
            print(f"workshop copied in {time.monotonic() - started:.0f} s", flush=True)
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=os.path.abspath(data_home), XDG_RUNTIME_DIR=runtime,
                   VELNO_QA_TRACE="1", VELNO_QA_PAGE="scroll-probe.html")
        env.pop("WAYLAND_DISPLAY", None)
        log_path = options.keep_log or os.path.join(work, "copy.log")
        passes = {}
        with open(log_path, "w", encoding="utf-8") as log:
            program = subprocess.Popen([exe], env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                       errors="replace")
            for line in program.stdout:
                log.write(line)
                log.flush()
                if "velno-scroll: " not in line:
                    continue
                text = line.split("velno-scroll: ", 1)[1].strip()
                print(text, flush=True)
                if found := PASS.search(line):
                    passes.setdefault((found[1], int(found[2])), []).append(int(found[3]))
                if text == "done" or text.startswith("failed"):
                    break
        if not passes:
            sys.exit(f"no pass measured; log: {log_path}")
        print("median dropped frames per pass:")
        for step in sorted({step for _, step in passes}):
            line = ", ".join(f"{kind} {statistics.median(passes[(kind, step)]):g}"
                             for kind in ("list", "plain", "static", "blank") if (kind, step) in passes)
            print(f"  step {step} px: {line}")
    finally:
        if program and program.poll() is None:
            program.kill()
            program.wait()
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
