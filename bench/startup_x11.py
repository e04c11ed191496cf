#!/usr/bin/env python3
"""Start-up of the real game under an Xvfb of its own, watched from outside.

For each run: the time from launching the velmora executable to the start
screen's first frame on the screen (its window viewable and showing the
start screen's grey), then a click on "Windowed" (sent through XTest) and the
time from that click to the first game frame on the screen (a 640x480 window
showing something other than the black a fresh display starts with).

    bench/startup_x11.py path/to/velmora [more executables ...] [runs]

With several executables the runs take turns, so that all of them meet the
same load on a shared machine.

Needs Xvfb, libX11 and libXtst. Polls the screen about every 0.2 ms, so the
figures carry that much slack.
"""
import ctypes
import ctypes.util
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")

Window = ctypes.c_ulong


class XWindowAttributes(ctypes.Structure):
    _fields_ = [("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int), ("depth", ctypes.c_int), ("visual", ctypes.c_void_p),
                ("root", Window), ("class_", ctypes.c_int), ("bit_gravity", ctypes.c_int),
                ("win_gravity", ctypes.c_int), ("backing_store", ctypes.c_int),
                ("backing_planes", ctypes.c_ulong), ("backing_pixel", ctypes.c_ulong),
                ("save_under", ctypes.c_int), ("colormap", ctypes.c_ulong), ("map_installed", ctypes.c_int),
                ("map_state", ctypes.c_int), ("all_event_masks", ctypes.c_long),
                ("your_event_mask", ctypes.c_long), ("do_not_propagate_mask", ctypes.c_long),
                ("override_redirect", ctypes.c_int), ("screen", ctypes.c_void_p)]


x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = Window
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XQueryTree.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(Window), ctypes.POINTER(Window),
                           ctypes.POINTER(ctypes.POINTER(Window)), ctypes.POINTER(ctypes.c_uint)]
x11.XFetchName.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(ctypes.c_char_p)]
x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, Window, ctypes.POINTER(XWindowAttributes)]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, Window, ctypes.c_int, ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                          ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
x11.XFree.argtypes = [ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]

# Windows come and go while we look: ignore the errors that brings.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
x11.XSetErrorHandler(ctypes.cast(ERROR_HANDLER, ctypes.c_void_p))

IS_VIEWABLE = 2
Z_PIXMAP = 2


def start_xvfb():
    ready = tempfile.TemporaryFile()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(ready.fileno()), "-noreset", "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=[ready.fileno()], stderr=subprocess.DEVNULL)
    for _ in range(400):
        ready.seek(0)
        text = ready.read().decode().strip()
        if text:
            return server, ":" + text.splitlines()[0]
        time.sleep(0.01)
    server.kill()
    raise SystemExit("Xvfb did not start")


def windows(display, root):
    """Every viewable window called Velmora, with its attributes."""
    found = []
    stack = [root]
    while stack:
        w = stack.pop()
        root_ret, parent, children, count = Window(), Window(), ctypes.POINTER(Window)(), ctypes.c_uint()
        if x11.XQueryTree(display, w, ctypes.byref(root_ret), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
            for i in range(count.value):
                stack.append(children[i])
            if children:
                x11.XFree(children)
        name = ctypes.c_char_p()
        if w != root and x11.XFetchName(display, w, ctypes.byref(name)) and name.value:
            title = name.value
            x11.XFree(name)
            attrs = XWindowAttributes()
            if title == b"Velmora" and x11.XGetWindowAttributes(display, w, ctypes.byref(attrs)) and \
                    attrs.map_state == IS_VIEWABLE:
                found.append((w, attrs))
    return found


def pixel(display, w, x, y):
    image = x11.XGetImage(display, w, x, y, 1, 1, 0xFFFFFF, Z_PIXMAP)
    if not image:
        return None
    value = x11.XGetPixel(image, 0, 0) & 0xFFFFFF
    x11.XDestroyImage(image)
    return value


def wait_for(display, root, width, height, shows, deadline):
    while time.monotonic() < deadline:
        for w, attrs in windows(display, root):
            if attrs.width == width and attrs.height == height:
                p = pixel(display, w, 5, 5)
                if p is not None and shows(p):
                    return time.monotonic(), w, attrs
        time.sleep(0.0002)
    return None, None, None


def stop(proc):
    """Ends the game: politely first, then for good."""
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(5)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait()


def one_run(display, root, game, env):
    t0 = time.monotonic()
    proc = subprocess.Popen([game], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        t1, w, attrs = wait_for(display, root, 340, 100, lambda p: p == 0xD7D7D7, t0 + 10)
        if t1 is None:
            raise SystemExit("the start screen did not show")
        # "Windowed" lies at (10..110, 60..84) in the start screen.
        xtst.XTestFakeMotionEvent(display, -1, attrs.x + 30, attrs.y + 65, 0)
        x11.XSync(display, 0)
        time.sleep(0.05)  # let the game see the pointer there first
        xtst.XTestFakeButtonEvent(display, 1, 1, 0)
        xtst.XTestFakeButtonEvent(display, 1, 0, 0)
        x11.XFlush(display)
        t2 = time.monotonic()
        t3, _, _ = wait_for(display, root, 640, 480, lambda p: p != 0, t2 + 10)
        if t3 is None:
            raise SystemExit("the game display did not show")
        return t1 - t0, t3 - t2
    finally:
        stop(proc)


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    args = sys.argv[1:]
    runs = int(args.pop()) if len(args) > 1 and args[-1].isdigit() else 11
    games = [os.path.abspath(a) for a in args]
    server, name = start_xvfb()
    try:
        env = dict(os.environ, DISPLAY=name, SDL_VIDEODRIVER="x11")
        env.pop("WAYLAND_DISPLAY", None)
        display = x11.XOpenDisplay(name.encode())
        if not display:
            raise SystemExit("cannot open " + name)
        root = x11.XDefaultRootWindow(display)
        starts = {g: [] for g in games}
        firsts = {g: [] for g in games}
        for _ in range(runs):
            for game in games:
                a, b = one_run(display, root, game, env)
                starts[game].append(a * 1000)
                firsts[game].append(b * 1000)
        print("cores: %d" % os.cpu_count())
        for game in games:
            s, f = starts[game], firsts[game]
            print("%s under Xvfb, %d runs: launch to the start screen's first frame median %.1f ms "
                  "(min %.1f, max %.1f); \"Windowed\" click to the first game frame median %.1f ms "
                  "(min %.1f, max %.1f)"
                  % (game, runs, statistics.median(s), min(s), max(s), statistics.median(f), min(f), max(f)))
    finally:
        server.terminate()
        server.wait()


if __name__ == "__main__":
    main()
