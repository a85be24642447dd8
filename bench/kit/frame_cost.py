#!/usr/bin/env python3
"""The CPU a frame costs at the real pace: the program's threads plus the X
server's, in one Xvfb, for

  bare   a bare SDL2 loop that fills a 1000 x 690 window surface and shows it
         whole every frame (bench/kit/bare_loop.cpp): the floor to compare with
  demo   takeaway on the demo file
  drag   takeaway in mouse mode with a drag whose line moves every frame
  hover  the same mouse movement with no button held: no line, so what the
         movement's events alone cost (xdotool's XTest requests included)

and the wall time of the whole demo at TAKEAWAY_SPEED=0.

    bench/kit/frame_cost.py BUILD-DIR [--bare PATH] [--rounds N] [--seconds S]
                            [--cases bare,demo,drag,hover] [--no-wall]

BUILD-DIR is configured with -DTAKEAWAY_BENCH=ON and built; --bare takes the
bare loop from elsewhere (to measure an older takeaway against the same
floor). CPU time is read from /proc/PID/task/*/schedstat (nanoseconds on a
CPU), before and after S seconds of frames, after a warm-up; the figures are
the medians over the rounds.
"""

import argparse
import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

# The kit tests' own Xvfb: it picks a free display and says which.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "kit"))
from window_test import start_xvfb, stop  # noqa: E402

FPS = 80


def cpu_ns(pid):
    total = 0
    for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
        try:
            with open(path) as f:
                total += int(f.read().split()[0])
        except (OSError, ValueError, IndexError):
            pass  # a thread that just ended
    return total


def find_window(env, name, timeout=20):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                              text=True).stdout
        for line in tree.splitlines():
            words = line.split()
            if len(words) > 1 and words[1] == '"%s":' % name:
                return words[0]
        time.sleep(0.05)
    raise RuntimeError("no window named %s" % name)


def measure(proc, xvfb, seconds):
    p0, x0, t0 = cpu_ns(proc.pid), cpu_ns(xvfb.pid), time.monotonic()
    time.sleep(seconds)
    p1, x1, t1 = cpu_ns(proc.pid), cpu_ns(xvfb.pid), time.monotonic()
    if proc.poll() is not None:
        raise RuntimeError("the program ended while measured")
    frames = (t1 - t0) * FPS
    return (p1 - p0) / frames / 1e6, (x1 - x0) / frames / 1e6


def folder_copy(src):
    dst = tempfile.mkdtemp(prefix="frame_cost_")
    for name in os.listdir(src):
        shutil.copy(os.path.join(src, name), dst)
    return dst


def run_case(case, args, env, xvfb):
    env = dict(env)
    for k in ("TAKEAWAY_SPEED", "TAKEAWAY_HOLD", "SDL_VIDEODRIVER"):
        env.pop(k, None)
    folder = None
    mover = None
    if case == "bare":
        proc = subprocess.Popen([args.bare], env=env, start_new_session=True)
        warm = 1.5
    else:
        folder = folder_copy(os.path.join(args.build, "demo" if case == "demo" else "demo-mouse"))
        proc = subprocess.Popen([os.path.join(args.build, "takeaway")], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                start_new_session=True)
        warm = 4.0  # the logo and the first tick
    try:
        wid = find_window(env, "bare" if case == "bare" else "takeaway")
        time.sleep(warm)
        if case in ("drag", "hover"):
            info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True,
                                  text=True).stdout
            at = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
            ox, oy = int(at["Absolute upper-left X"]), int(at["Absolute upper-left Y"])
            subprocess.run(["xdotool", "mousemove", str(ox + 100), str(oy + 100)] +
                           (["mousedown", "1"] if case == "drag" else []), env=env, check=True)
            # Screen coordinates: the fewest requests of xdotool's own per step.
            steps = []
            for i in range(int((args.seconds + 2) * FPS)):
                k = i % 400  # a long diagonal back and forth over the town
                d = k if k < 200 else 400 - k
                steps += ["mousemove", str(ox + 100 + 3 * d), str(oy + 100 + 2 * d),
                          "sleep", "0.0125"]
            mover = subprocess.Popen(["xdotool"] + steps, env=env, start_new_session=True)
            time.sleep(0.5)
        return measure(proc, xvfb, args.seconds)
    finally:
        if mover:
            stop(mover)
        stop(proc)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


def unpaced_demo(args, env):
    env = dict(env, TAKEAWAY_SPEED="0")
    folder = folder_copy(os.path.join(args.build, "demo"))
    try:
        t0 = time.monotonic()
        subprocess.run([os.path.join(args.build, "takeaway")], cwd=folder, env=env,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True,
                       timeout=600)
        return time.monotonic() - t0
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--bare")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=6.0)
    ap.add_argument("--cases", default="bare,demo,drag,hover", help="a comma-separated subset")
    ap.add_argument("--no-wall", action="store_true", help="skip the unpaced demo")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    args.bare = args.bare or os.path.join(args.build, "bench", "kit", "kit_bare_loop")
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    cases = args.cases.split(",")
    got = {c: [] for c in cases}
    try:
        for _ in range(args.rounds):
            for c in cases:  # alternated, so that a busy moment shows as an outlier
                got[c].append(run_case(c, args, env, xvfb))
        wall = [] if args.no_wall else [unpaced_demo(args, env) for _ in range(args.rounds)]
    finally:
        stop(xvfb)
    med = {c: (statistics.median(p for p, _ in got[c]), statistics.median(x for _, x in got[c]))
           for c in cases}
    bare_total = sum(med["bare"]) if "bare" in med else float("nan")
    print("CPU per frame at 80 fps, median of %d rounds of %.0f s:" % (args.rounds, args.seconds))
    for c in cases:
        p, x = med[c]
        print("  %-5s program %.3f ms + X server %.3f ms = %.3f ms, %.2f x bare"
              % (c, p, x, p + x, (p + x) / bare_total))
    if wall:
        print("whole demo at TAKEAWAY_SPEED=0: median %.2f s (%s)"
              % (statistics.median(wall), ", ".join("%.2f" % w for w in wall)))


if __name__ == "__main__":
    sys.exit(main())
