#!/usr/bin/env python3
"""Processor time of the real game under an Xvfb of its own, read from outside.

For each run: launch the velmora executable, wait for the start screen, let
it settle, then read the process's user + system time (all its threads, from
/proc/PID/stat) over a window of a few seconds; click "Windowed", wait for the
first game frame, settle, and read it again while the game runs untouched.
Figures are percent of one core.

    bench/cpu_x11.py [--runs N] [--seconds S] EXECUTABLE [EXECUTABLE ...]

An EXECUTABLE may carry environment settings in front of it, in one shell
word: 'LP_NUM_THREADS=1 build/before/velmora'. With several executables the
runs take turns, so that all of them meet the same load on a shared machine.

Needs Xvfb, libX11 and libXtst (see startup_x11.py, whose X helpers it uses).
"""
import argparse
import os
import shlex
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import startup_x11 as sx  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")
SETTLE_S = 1.0


def cpu_seconds(pid):
    """User + system time of the whole process (every thread) so far."""
    with open("/proc/%d/stat" % pid) as f:
        text = f.read()
    # The command name may hold spaces; the fields after it are plain.
    fields = text[text.rindex(")") + 2:].split()
    return (int(fields[11]) + int(fields[12])) / TICKS


def percent_over(pid, seconds):
    c0, t0 = cpu_seconds(pid), time.monotonic()
    time.sleep(seconds)
    c1, t1 = cpu_seconds(pid), time.monotonic()
    return 100.0 * (c1 - c0) / (t1 - t0)


def parse_game(spec):
    words = shlex.split(spec)
    env = {}
    while words and "=" in words[0] and not words[0].startswith(("/", ".")):
        name, value = words.pop(0).split("=", 1)
        env[name] = value
    if len(words) != 1:
        raise SystemExit("not an executable: " + spec)
    return os.path.abspath(words[0]), env


def one_run(display, root, game, extra, base_env, seconds):
    env = dict(base_env, **extra)
    proc = subprocess.Popen([game], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        t1, w, attrs = sx.wait_for(display, root, 340, 100, lambda p: p == 0xD7D7D7, time.monotonic() + 10)
        if t1 is None:
            raise SystemExit("the start screen did not show")
        time.sleep(SETTLE_S)
        start_screen = percent_over(proc.pid, seconds)
        # "Windowed" lies at (10..110, 60..84) in the start screen.
        sx.xtst.XTestFakeMotionEvent(display, -1, attrs.x + 30, attrs.y + 65, 0)
        sx.x11.XSync(display, 0)
        time.sleep(0.05)
        sx.xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        sx.xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        sx.x11.XFlush(display)
        t3, _, _ = sx.wait_for(display, root, 640, 480, lambda p: p != 0, time.monotonic() + 10)
        if t3 is None:
            raise SystemExit("the game display did not show")
        time.sleep(SETTLE_S)
        game_pct = percent_over(proc.pid, seconds)
        return start_screen, game_pct
    finally:
        sx.stop(proc)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--seconds", type=float, default=3.0, help="length of each reading")
    parser.add_argument("games", nargs="+")
    args = parser.parse_args()
    games = [parse_game(g) for g in args.games]
    server, name = sx.start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=name, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        display = sx.x11.XOpenDisplay(name.encode())
        if not display:
            raise SystemExit("cannot open " + name)
        root = sx.x11.XDefaultRootWindow(display)
        results = {spec: ([], []) for spec in args.games}
        for _ in range(args.runs):
            for spec, (game, extra) in zip(args.games, games):
                s, g = one_run(display, root, game, extra, env, args.seconds)
                results[spec][0].append(s)
                results[spec][1].append(g)
        print("cores: %d; %d runs each, %.1f s readings, %% of one core (user + system, all threads)"
              % (os.cpu_count(), args.runs, args.seconds))
        for spec in args.games:
            s, g = results[spec]
            print("%s: start screen median %.1f%% (min %.1f, max %.1f); running game median %.1f%% "
                  "(min %.1f, max %.1f)" % (spec, statistics.median(s), min(s), max(s), statistics.median(g),
                                            min(g), max(g)))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
