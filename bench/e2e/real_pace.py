#!/usr/bin/env python3
"""Runs build/takeaway at its real pace under Xvfb on the one-order file and
times every tick by the arrival of its report.

Usage: real_pace.py BUILD_DIR SOURCE_DIR. Takes about 45 seconds: a logo of at
most 1.5 s, then 14 ticks of 3 s each. Prints the length of every tick and
their mean against 3.000 s.
"""
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

build, source = (os.path.abspath(a) for a in sys.argv[1:3])
folder = tempfile.mkdtemp(prefix="takeaway-pace-")
for name in ("House2.vzk", "Rider4.vzk", "OK2.vzk", "Love2.vzk"):
    shutil.copy(os.path.join(source, "assets", name), folder)
with open(os.path.join(folder, "sales.txt"), "w") as f:
    f.write("1 0 2 4 10 12\n")

r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
                        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(w)
display = os.read(r, 16).decode().strip()
env = dict(os.environ, DISPLAY=":" + display, LC_ALL="C.UTF-8")
for name in ("TAKEAWAY_SPEED", "TAKEAWAY_HOLD", "SDL_VIDEODRIVER"):
    env.pop(name, None)
try:
    start = time.monotonic()
    prog = subprocess.Popen([os.path.join(build, "takeaway")], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE)
    arrivals = []
    for line in prog.stdout:
        if line.startswith("时间：".encode()):
            arrivals.append(time.monotonic())
    prog.wait(10)
finally:
    xvfb.terminate()
    xvfb.wait()
    shutil.rmtree(folder)

ticks = [b - a for a, b in zip(arrivals, arrivals[1:])]
print(f"start-up to the first report: {arrivals[0] - start:.3f} s (logo and tick 0)")
print("ticks 1 to %d: %s s" % (len(ticks), " ".join(f"{t:.3f}" for t in ticks)))
print(f"mean {statistics.mean(ticks):.4f} s, spread {min(ticks):.4f} to {max(ticks):.4f} s (goal 3.000)")
