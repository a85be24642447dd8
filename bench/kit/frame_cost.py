#!/usr/bin/env python3
"""The CPU a frame costs at the real pace: the program's threads plus the X
server's, in one Xvfb, for the program's cases

  idle   takeaway in mouse mode with no input: nothing changes on the window
  demo   takeaway on the demo file
  drag   takeaway in mouse mode with a drag whose line grows and shrinks
         along itself every frame (moved by xdotool 80 times a second)
  hover  the same mouse movement with no button held: no line

each against its floor, the least work of that case on the same SDL/X path
(bench/kit/floor.cpp), measured in the same run:

  pace   the pacing loop alone, no window (for reference)
  idle   an SDL event loop, nothing sent
  demo   the event loop sending, frame by frame, exactly the rectangles the
         program put in a recorded run of the demo (kit_record_puts), without
         drawing them
  drag   the event loop with the same mouse movement, sending only the box
         where the line changed
  hover  the event loop with the same mouse movement

and, as a reference column, a bare SDL2 loop that fills a 1000 x 690 window
surface and shows it whole every frame (bare_loop.cpp: bounded by memory
bandwidth, so it moves with the machine). Then the wall time of the whole
demo at TAKEAWAY_SPEED=0, from the program's start to its end (a blocking
wait4: bench/cpu_time.py shows that clock true to a millisecond).

    bench/kit/frame_cost.py BUILD-DIR [--floors DIR] [--rounds N] [--seconds S]
                            [--cases idle,demo,drag,hover] [--no-wall]
                            [--before OTHER-BUILD-DIR]...

BUILD-DIR is configured with -DTAKEAWAY_BENCH=ON and built; --floors takes
the floors and the bare loop from another build's bench/kit (to measure an
older takeaway against the same floors); --before runs another build's
program in the same rounds, in turn with BUILD's (the before and after of a
change at the same load); given more than once, each one's in turn. CPU time is read from
/proc/PID/task/*/schedstat (nanoseconds on a CPU), before and after S seconds
of frames, after a warm-up; the figures are the medians over the rounds,
with the range of each round's program against that round's floor.
"""

import argparse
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from cpu_time import cpu_ns, timed_run  # noqa: E402

FPS = 80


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
    p0, x0, t0 = cpu_ns([proc.pid]), cpu_ns([xvfb.pid]), time.monotonic()
    time.sleep(seconds)
    p1, x1, t1 = cpu_ns([proc.pid]), cpu_ns([xvfb.pid]), time.monotonic()
    if proc.poll() is not None:
        raise RuntimeError("the program ended while measured")
    frames = (t1 - t0) * FPS
    return (p1 - p0) / frames / 1e6, (x1 - x0) / frames / 1e6


def folder_copy(src):
    dst = tempfile.mkdtemp(prefix="frame_cost_")
    for name in os.listdir(src):
        shutil.copy(os.path.join(src, name), dst)
    return dst


def move_mouse(env, wid, seconds, press):
    """Starts xdotool moving the mouse over the window: a long diagonal back
    and forth, 80 steps a second, with the first button held if press."""
    info = subprocess.run(["xwininfo", "-id", wid], env=env, capture_output=True,
                          text=True).stdout
    at = dict(l.strip().split(":", 1) for l in info.splitlines() if ":" in l)
    ox, oy = int(at["Absolute upper-left X"]), int(at["Absolute upper-left Y"])
    subprocess.run(["xdotool", "mousemove", str(ox + 100), str(oy + 100)] +
                   (["mousedown", "1"] if press else []), env=env, check=True)
    # Screen coordinates: the fewest requests of xdotool's own per step.
    steps = []
    for i in range(int((seconds + 2) * FPS)):
        k = i % 400
        d = k if k < 200 else 400 - k
        steps += ["mousemove", str(ox + 100 + 3 * d), str(oy + 100 + 2 * d), "sleep", "0.0125"]
    mover = subprocess.Popen(["xdotool"] + steps, env=env, start_new_session=True)
    time.sleep(0.5)
    return mover


def run_case(case, floor, args, env, xvfb, build=None):
    """One measurement of a program's case (floor False; the program of
    build, by default BUILD's) or of its floor."""
    build = build or args.build
    env = dict(env)
    for k in ("TAKEAWAY_SPEED", "TAKEAWAY_HOLD", "SDL_VIDEODRIVER"):
        env.pop(k, None)
    folder = None
    mover = None
    window = "floor"
    if case == "bare":
        proc = subprocess.Popen([args.bare], env=env, start_new_session=True)
        window, warm = "bare", 1.5
    elif floor:
        mode = {"idle": ["idle"], "demo": ["replay", args.puts], "drag": ["drag"],
                "hover": ["idle"], "pace": ["pace"]}[case]
        proc = subprocess.Popen([args.floor] + mode, env=env, start_new_session=True)
        window, warm = (None if case == "pace" else "floor"), 1.5
    else:
        folder = folder_copy(os.path.join(build, "demo" if case == "demo" else "demo-mouse"))
        proc = subprocess.Popen([os.path.join(build, "takeaway")], cwd=folder, env=env,
                                stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                start_new_session=True)
        window, warm = "takeaway", 4.0  # the logo and the first tick
    try:
        wid = find_window(env, window) if window else None
        time.sleep(warm)
        if case in ("drag", "hover"):
            mover = move_mouse(env, wid, args.seconds, case == "drag")
        return measure(proc, xvfb, args.seconds)
    finally:
        if mover:
            stop(mover)
        stop(proc)
        if folder:
            shutil.rmtree(folder, ignore_errors=True)


def record_puts(args):
    """The rectangles the program puts in the demo, one line per frame."""
    folder = folder_copy(os.path.join(args.build, "demo"))
    out = os.path.join(folder, "puts.txt")
    subprocess.run([os.path.join(args.floors, "kit_record_puts"), folder, out], check=True,
                   timeout=600)
    return folder, out


def unpaced_demo(build, env):
    env = dict(env, TAKEAWAY_SPEED="0")
    folder = folder_copy(os.path.join(build, "demo"))
    try:
        return timed_run([os.path.join(build, "takeaway")], 600, cwd=folder, env=env,
                         stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("build")
    ap.add_argument("--floors", help="the bench/kit folder of the floors (default: BUILD's)")
    ap.add_argument("--rounds", type=int, default=3)
    ap.add_argument("--seconds", type=float, default=6.0)
    ap.add_argument("--cases", default="idle,demo,drag,hover", help="a comma-separated subset")
    ap.add_argument("--no-wall", action="store_true", help="skip the unpaced demo")
    ap.add_argument("--before", action="append", default=[],
                    help="another build folder whose program runs the same cases in the same "
                    "rounds, in turn with BUILD's (more than once: each in turn)")
    args = ap.parse_args()
    args.build = os.path.abspath(args.build)
    builds = [args.build] + [os.path.abspath(b) for b in args.before]
    # What the table calls each build.
    label = {args.build: "BUILD"}
    for i, b in enumerate(builds[1:]):
        label[b] = "before" if len(builds) == 2 else "before %d" % (i + 1)
    args.floors = os.path.abspath(args.floors or os.path.join(args.build, "bench", "kit"))
    args.bare = os.path.join(args.floors, "kit_bare_loop")
    args.floor = os.path.join(args.floors, "kit_floor")
    cases = args.cases.split(",")
    puts_folder, args.puts = record_puts(args) if "demo" in cases else (None, None)
    xvfb, display = start_xvfb()
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    # (case, floor, build): the programs' cases, then the floors.
    runs = ([(c, False, b) for c in cases for b in builds] +
            [(c, True, None) for c in cases + ["pace"]] + [("bare", True, None)])
    got = {r: [] for r in runs}
    walls = {b: [] for b in builds}
    try:
        for _ in range(args.rounds):
            for r in runs:  # alternated, so that a busy moment shows as an outlier
                try:
                    got[r].append(run_case(r[0], r[1], args, env, xvfb, r[2]))
                except RuntimeError as e:  # a window that did not come up: once more
                    print("again after: %s" % e, file=sys.stderr)
                    got[r].append(run_case(r[0], r[1], args, env, xvfb, r[2]))
        for _ in range(0 if args.no_wall else args.rounds):
            for b in builds:
                walls[b].append(unpaced_demo(b, env))
    finally:
        stop(xvfb)
        if puts_folder:
            shutil.rmtree(puts_folder, ignore_errors=True)
    med = {r: (statistics.median(p for p, _ in got[r]), statistics.median(x for _, x in got[r]))
           for r in runs}
    bare = sum(med[("bare", True, None)])
    print("CPU per frame at 80 fps (program + X server), median of %d rounds of %.0f s:"
          % (args.rounds, args.seconds))
    print("  %-5s  %-27s  %-27s  %-8s  %-11s  %s"
          % ("case", "program", "its floor", "x floor", "range", "x bare"))
    for b in builds:
        if args.before:
            print("%s: %s" % (label[b], b))
        for c in cases:
            p, x = med[(c, False, b)]
            fp, fx = med[(c, True, None)]
            # Each round's program against the floor measured in that round.
            rounds = [sum(m) / sum(f) for m, f in zip(got[(c, False, b)], got[(c, True, None)])]
            print("  %-5s  %.3f + %.3f = %.3f ms  %.3f + %.3f = %.3f ms  %6.2f    %.2f-%.2f    %.2f"
                  % (c, p, x, p + x, fp, fx, fp + fx, (p + x) / (fp + fx), min(rounds),
                     max(rounds), (p + x) / bare))
    print("each round's program against that round's floor:")
    for b in builds:
        for c in cases:
            print("  %-8s %-5s  %s" % (label[b], c, "  ".join(
                "%.2f" % (sum(m) / sum(f))
                for m, f in zip(got[(c, False, b)], got[(c, True, None)]))))
    p, x = med[("pace", True, None)]
    print("  pacing alone %.3f ms; bare full-frame loop %.3f + %.3f = %.3f ms"
          % (p + x, *med[("bare", True, None)], bare))
    for b in builds if not args.no_wall else []:
        wall = walls[b]
        print("whole demo at TAKEAWAY_SPEED=0%s: median %.3f s (%s)"
              % ("" if b == args.build else " (%s)" % label[b], statistics.median(wall),
                 ", ".join("%.3f" % w for w in wall)))


if __name__ == "__main__":
    sys.exit(main())
