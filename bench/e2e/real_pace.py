#!/usr/bin/env python3
"""Runs build/takeaway at its real pace under Xvfb on the one-order file and
times every tick by the arrival of its report.

Usage: real_pace.py BUILD_DIR SOURCE_DIR [PICTURE SIDE]. Takes about 45
seconds: a logo of at most 1.5 s, then 14 ticks of 3 s each. Prints the length
of every tick and their mean against 3.000 s. With PICTURE and SIDE, that
picture (House2.vzk, say) is a generated PNG of SIDE pixels a side: 4096, the
largest taken, shows what loading a big picture every tick costs; the house,
drawn 81 times a frame, adds the cost of drawing it.
"""
import os
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import time
import zlib

build, source = (os.path.abspath(a) for a in sys.argv[1:3])
big, side = (sys.argv[3], int(sys.argv[4])) if len(sys.argv) > 4 else (None, 0)
folder = tempfile.mkdtemp(prefix="takeaway-pace-")
for name in ("House2.vzk", "Rider4.vzk", "OK2.vzk", "Love2.vzk"):
    shutil.copy(os.path.join(source, "assets", name), folder)
with open(os.path.join(folder, "sales.txt"), "w") as f:
    f.write("1 0 2 4 10 12\n")
if big:
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    ramp = bytes(i * 7 & 0xFF for i in range(3 * (side + 256)))
    z = zlib.compressobj(1)
    idat = b"".join(z.compress(b"\0" + ramp[3 * (y % 256):3 * (y % 256 + side)])
                    for y in range(side)) + z.flush()
    with open(os.path.join(folder, big), "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", side, side, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", idat) + chunk(b"IEND", b""))

r, w = os.pipe()
xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset"],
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
