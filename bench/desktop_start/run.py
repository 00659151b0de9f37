#!/usr/bin/env python3
"""Desktop start-up beside a bare WebKitGTK page, measured side by side under one X server.

    run.py BUILD_DIR [ROUNDS] [--workshop DIR] [--stalls]

Each round starts the bare page (bare_page.cpp) and the application on a data folder with the
large register (register_folder.cpp), alternately, and takes the time from starting the process
to the moment its page holds its first answer. --workshop DIR runs on a copy of DIR's database
instead (the generated ten-year workshop's folder; DIR is never written), and the bare page
then receives the same bytes as the application's workspace answer (read through the test
host). --stalls runs the window as a test installation with its stall probes
(src/shell/stall_probe.hpp) and prints the longest stall of the window's thread and of the
page's main thread from start to the workspace held.
- bare page: it prints "bare: answered" when its second message arrives, sent once the first
  message's answer was parsed;
- application: the page asks for load_personalization only once it holds the workspace
  (load_workspace's answer parsed and shown), so the arrival of that command, traced with
  VELNO_QA_TRACE, marks it. The first command the core answers is traced too.
Prints the medians and the ratio; the goal is at most 1.3. Also prints where the page spent the
workspace's time, from the page's own trace (ui/src/lib/invoke.ts): from sending the call to the
answer's first bytes, receiving the bytes, parsing them, and drawing the next frame.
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
import urllib.request

IDENTIFIERS = ["com.velnodigital.vezivud", "com.velnodigital.vezivud.qa.desktop-tests"]
STALL = re.compile(r"velno-stall: (window|page) (\d+) ms")

WORKSPACE_SPLIT = re.compile(r"velno-timing: load_workspace \d+ bytes: answer began (\d+) ms, bytes (\d+) ms, parse (\d+) ms")
WORKSPACE_DRAWN = re.compile(r"velno-timing: load_workspace drawn (\d+) ms")


def timed_start(command, env, markers, limit=120.0, split=None, stalls=None):
    """Starts `command`; answers the seconds until each marker appeared on its output. Given
    `split` (a dict), fills it with the page's trace of the workspace's answer as it passes;
    given `stalls` (a dict), with the longest stall of each thread reported meanwhile."""
    started = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    seen = {}
    try:
        for line in process.stdout:
            for marker in markers:
                if marker not in seen and marker in line:
                    seen[marker] = time.monotonic() - started
            if split is not None and (found := WORKSPACE_SPLIT.search(line)):
                split.update(began=int(found[1]), bytes=int(found[2]), parse=int(found[3]))
            if split is not None and (found := WORKSPACE_DRAWN.search(line)):
                split["drawn"] = int(found[1])
            if stalls is not None and (found := STALL.search(line)):
                stalls[found[1]] = max(stalls.get(found[1], 0), int(found[2]))
            if len(seen) == len(markers) or time.monotonic() - started > limit:
                break
    finally:
        process.kill()
        process.wait()
    missing = [marker for marker in markers if marker not in seen]
    if missing:
        raise SystemExit(f"{command[0]}: never printed {missing}")
    return seen


def copy_workshop(source, folder):
    """`folder` holding a real copy of `source`'s database."""
    os.makedirs(folder)
    for name in ("vezivud.sqlite3", "vezivud.sqlite3-wal"):
        if os.path.exists(os.path.join(source, name)):
            subprocess.run(["cp", "--reflink=auto", os.path.join(source, name), folder], check=True)


def workspace_bytes(build, data, path):
    """Writes to `path` what load_workspace answers on the data folder (through the test host)."""
    host = subprocess.Popen([os.path.join(build, "tools/testhost/velno-testhost"), "--data", data],
                            stdout=subprocess.PIPE, text=True)
    try:
        origin = host.stdout.readline().split("listening on ", 1)[1].strip()
        request = urllib.request.Request(origin + "/ipc/load_workspace", data=b"{}", method="POST",
                                         headers={"Origin": origin, "Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=300) as answer, open(path, "wb") as file:
            shutil.copyfileobj(answer, file)
    finally:
        host.kill()
        host.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build")
    parser.add_argument("rounds", nargs="?", type=int, default=7)
    parser.add_argument("--workshop")
    parser.add_argument("--stalls", action="store_true")
    options = parser.parse_args()
    build = os.path.abspath(options.build)
    rounds = options.rounds
    work = tempfile.mkdtemp(prefix="velno-desktop-start-")
    display = ":%d" % (90 + os.getpid() % 500)
    xvfb = subprocess.Popen(["Xvfb", display, "-screen", "0", "1400x950x24", "-nolisten", "tcp"],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        time.sleep(1.0)
        data = os.path.join(work, "data")
        bare_cmd = [os.path.join(build, "bench/desktop_start/velno-bench-bare-page")]
        # The program's data folder (a test installation's own with --stalls; never a link, which
        # the storage guard refuses).
        folder = os.path.join(data, IDENTIFIERS[1 if options.stalls else 0])
        if options.workshop:
            copy_workshop(os.path.abspath(options.workshop), folder)
            workspace_bytes(build, folder, os.path.join(work, "workspace.json"))
            bare_cmd.append(os.path.join(work, "workspace.json"))
            print(f"workspace answer: {os.path.getsize(bare_cmd[-1]) / 1e6:.1f} MB", flush=True)
        else:
            subprocess.run([os.path.join(build, "bench/desktop_start/velno-bench-register-folder"), data], check=True)
            if options.stalls:
                os.rename(os.path.join(data, IDENTIFIERS[0]), folder)
        runtime = os.path.join(work, "run")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, DISPLAY=display, XDG_DATA_HOME=data, XDG_RUNTIME_DIR=runtime, VELNO_QA_TRACE="1")
        env.pop("WAYLAND_DISPLAY", None)
        app_cmd = [os.path.join(build, "velno-vezivud-qa" if options.stalls else "velno-vezivud")]
        if options.stalls:
            env["VELNO_QA_STALLS"] = "1"
        bare, first, held, splits, stalls = [], [], [], [], []
        # The frame after the workspace is drawn just after load_personalization is sent.
        app_markers = ["velno-trace: answered", "velno-trace: command load_personalization", "load_workspace drawn"]
        for _ in range(rounds):
            bare.append(timed_start(bare_cmd, env, ["bare: answered"])["bare: answered"])
            splits.append({})
            stalls.append({})
            seen = timed_start(app_cmd, env, app_markers, split=splits[-1], stalls=stalls[-1])
            first.append(seen["velno-trace: answered"])
            held.append(seen["velno-trace: command load_personalization"])
        median = statistics.median
        print(f"bare WebKitGTK page, start to its answer held:      {median(bare) * 1000:7.0f} ms  {sorted(round(t * 1000) for t in bare)}")
        print(f"application, start to its first answered command: {median(first) * 1000:7.0f} ms  {sorted(round(t * 1000) for t in first)}")
        print(f"application, start to the workspace held:         {median(held) * 1000:7.0f} ms  {sorted(round(t * 1000) for t in held)}")
        print(f"ratio (workspace held / bare): {median(held) / median(bare):.2f}  (goal at most 1.3)")
        if options.stalls:
            for thread in ("window", "page"):
                longest = sorted(run.get(thread, 0) for run in stalls)
                print(f"longest stall of the {thread} thread before the workspace was held (0: none over 50 ms): "
                      f"median {median(longest):.0f} ms  {longest}")
        for part, meaning in [("began", "call sent to first bytes"), ("bytes", "receiving the bytes"),
                              ("parse", "decoding and parsing"), ("drawn", "parsed to next frame")]:
            values = [split[part] for split in splits if part in split]
            if values:
                print(f"  page, {meaning + ':':26s} {median(values):7.0f} ms  {sorted(values)}")
    finally:
        xvfb.kill()
        xvfb.wait()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
