#!/usr/bin/env python3
"""Times a window's answer to pointer motion, from outside the program.

  motion_probe.py WINDOW_ID MOVES X0 Y0 [X1 Y1]

Moves the pointer (XWarpPointer, a real motion event to the window under
it) MOVES times between points of the box X0,Y0 - X1,Y1 (window pixels) and
times each move from the request to the first damage of the window that
follows it (X DAMAGE extension: the program has drawn its answer into the
window). Before each move it waits until the window has been quiet for
40 ms, so that a move is never timed against an earlier move's drawing.
Prints one latency in milliseconds a line, then a line "p50 ... p95 ...".
A move that draws nothing within 2 s counts as 2000 ms and is reported.
Uses the system's libX11 and libXdamage through ctypes (no headers).
"""
import ctypes
import ctypes.util
import select
import sys
import time

x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
xdamage = ctypes.CDLL(ctypes.util.find_library("Xdamage") or "libXdamage.so.1")

x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
x11.XPending.argtypes = [ctypes.c_void_p]
x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
x11.XWarpPointer.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                             ctypes.c_int, ctypes.c_uint, ctypes.c_uint, ctypes.c_int, ctypes.c_int]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

REPORT_RAW_RECTANGLES = 0
QUIET = 0.040
TIMEOUT = 2.0


def main():
    if len(sys.argv) not in (5, 7):
        sys.exit(__doc__)
    win = int(sys.argv[1], 0)
    moves = int(sys.argv[2])
    x0, y0 = int(sys.argv[3]), int(sys.argv[4])
    x1, y1 = (int(sys.argv[5]), int(sys.argv[6])) if len(sys.argv) == 7 else (x0 + 200, y0 + 150)
    dpy = x11.XOpenDisplay(None)
    if not dpy:
        sys.exit("motion_probe: cannot open the display")
    base, err = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(dpy, ctypes.byref(base), ctypes.byref(err)):
        sys.exit("motion_probe: the X server has no DAMAGE extension")
    xdamage.XDamageCreate(dpy, win, REPORT_RAW_RECTANGLES)
    x11.XSync(dpy, 0)
    fd = x11.XConnectionNumber(dpy)
    event = ctypes.create_string_buffer(192)
    damage_type = base.value  # XDamageNotify

    def wait_damage(deadline):
        """True at the first damage event before the deadline."""
        while True:
            while x11.XPending(dpy):
                x11.XNextEvent(dpy, event)
                if ctypes.c_int.from_buffer(event).value == damage_type:
                    return True
            left = deadline - time.monotonic()
            if left <= 0:
                return False
            select.select([fd], [], [], left)

    def quiet():
        # Damage left from earlier drawing is read until none comes for QUIET.
        while wait_damage(time.monotonic() + QUIET):
            pass

    times = []
    missed = 0
    w, h = max(1, x1 - x0), max(1, y1 - y0)
    for i in range(moves):
        # Points far enough apart that the pointer's map coordinates change.
        x = x0 + (i * 37) % w
        y = y0 + (i * 23) % h
        quiet()
        t0 = time.monotonic()
        x11.XWarpPointer(dpy, 0, win, 0, 0, 0, 0, x, y)
        x11.XFlush(dpy)
        if wait_damage(t0 + TIMEOUT):
            times.append((time.monotonic() - t0) * 1000)
        else:
            missed += 1
            times.append(TIMEOUT * 1000)
    for t in times:
        print(f"{t:.3f}")
    s = sorted(times)
    pick = lambda q: s[min(len(s) - 1, int(q * len(s)))]
    print(f"p50 {pick(0.50):.2f} p95 {pick(0.95):.2f} max {s[-1]:.2f} moves {moves} missed {missed}")


if __name__ == "__main__":
    main()
