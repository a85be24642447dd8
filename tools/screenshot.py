#!/usr/bin/env python3
"""Takes the README's screenshots: the program's window under Xvfb.

    tools/screenshot.py BUILD-DIR [ORDER-FILE [OUTPUT]]

Runs BUILD-DIR/takeaway on ORDER-FILE (default demo/sales.txt) in a scratch
folder with the pictures of assets/, holds a frame in the middle of the first
phase of the liveliest tick (the most riders, then the most stops and
deliveries), and writes the window to OUTPUT (default docs/screenshot.png).
Then it opens the help there (key H) and writes help.png beside OUTPUT,
closes it, lets the run go to its end and writes the window with the banner
of the end, while the program waits for the key, as banner.png.
Needs Xvfb, xwininfo (x11-utils), xdotool and imagemagick's import.
"""

import ctypes
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PICTURES = ("House2.vzk", "Rider4.vzk", "OK2.vzk", "Love2.vzk")
TIMEOUT = 120

_libc = ctypes.CDLL(None, use_errno=True)


def own_group_dying_with_us():
    os.setsid()
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG: nothing outlives this script


def liveliest_tick(reports):
    """The first tick with the most riders, and among those the most stops."""
    best, best_score = 0, None
    for text in reports:
        lines = text.split("\n")
        tick = int(lines[0].split("：")[1])
        riders = [line for line in lines if line.startswith("骑手")]
        stops = sum(line.count("餐馆 ") + line.count("食客 ") for line in riders)
        score = (len(riders), stops)
        if best_score is None or score > best_score:
            best, best_score = tick, score
    return best


def start_xvfb():
    r, w = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x800x24", "-nolisten", "tcp"],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
        preexec_fn=own_group_dying_with_us)
    os.close(w)
    with os.fdopen(r, "rb") as f:
        number = f.readline().decode().strip()
    if not number:
        xvfb.kill()
        sys.exit("Xvfb did not start")
    return xvfb, ":" + number


def find_window(env):
    # xdotool's name search misses a UTF-8 title without a window manager.
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        tree = subprocess.run(["xwininfo", "-root", "-tree"], env=env, capture_output=True,
                              text=True, check=True).stdout
        for line in tree.splitlines():
            words = line.split()
            # "takeaway", or "takeaway — " and the pace and progress
            if len(words) > 1 and words[1] in ('"takeaway":', '"takeaway'):
                return words[0]
        time.sleep(0.05)
    sys.exit("no window named takeaway")


def stop(proc):
    for sig in (signal.SIGTERM, signal.SIGKILL):
        if proc.poll() is not None:
            return
        try:
            os.killpg(proc.pid, sig)
            proc.wait(5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    build = os.path.abspath(sys.argv[1])
    sales = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(SOURCE, "demo", "sales.txt")
    output = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(SOURCE, "docs", "screenshot.png")

    folder = tempfile.mkdtemp(prefix="takeaway-shot-")
    procs = []
    try:
        for name in PICTURES:
            shutil.copy(os.path.join(SOURCE, "assets", name), folder)
        shutil.copy(sales, os.path.join(folder, "sales.txt"))

        env = dict(os.environ, LC_ALL="C.UTF-8")
        env.pop("SDL_VIDEODRIVER", None)
        batch = subprocess.run([os.path.join(build, "takeaway-batch")], cwd=folder, env=env,
                               capture_output=True, timeout=TIMEOUT)
        text = batch.stdout.decode()
        reports = ["时间：" + part for part in text.split("时间：")[1:]]
        if not reports:
            sys.exit("takeaway-batch printed no report: %s" % batch.stderr.decode())
        tick = liveliest_tick(reports)
        frame = 240 * tick + 60

        xvfb, display = start_xvfb()
        procs.append(xvfb)
        env.update(DISPLAY=display, TAKEAWAY_SPEED="0", TAKEAWAY_HOLD=str(frame))
        program = subprocess.Popen([os.path.join(build, "takeaway")], cwd=folder, env=env,
                                   stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, preexec_fn=own_group_dying_with_us)
        procs.append(program)
        prompted = threading.Event()  # the run has ended: the program waits for the key

        def read_reports():
            seen = b""
            for chunk in iter(lambda: program.stdout.read1(65536), b""):
                seen = (seen + chunk)[-64:]
                if "请按任意键继续".encode() in seen:
                    prompted.set()
        threading.Thread(target=read_reports, daemon=True).start()
        want = "takeaway: held frame %d" % frame
        deadline = time.monotonic() + TIMEOUT
        for line in program.stderr:
            if line.decode(errors="replace").strip() == want:
                break
            if time.monotonic() > deadline:
                break
        else:
            sys.exit("the program ended before frame %d" % frame)

        xenv = dict(os.environ, DISPLAY=display)
        window = find_window(xenv)
        os.makedirs(os.path.dirname(output), exist_ok=True)

        def shoot(path):
            subprocess.run(["import", "-window", window, "-depth", "8",
                            "-define", "png:exclude-chunks=date,time", "png:" + path],
                           env=xenv, check=True, timeout=TIMEOUT)

        def key(name):
            subprocess.run(["xdotool", "mousemove", "--window", window, "400", "300", "key",
                            name], env=xenv, check=True, timeout=TIMEOUT)
            time.sleep(1.0)  # for the X server to hand it over, and the window to show it

        shoot(output)
        print("%s: tick %d, frame %d" % (output, tick, frame))
        key("h")
        os.kill(program.pid, signal.SIGUSR1)  # the held frame goes on into the help's pause
        time.sleep(1.0)
        shoot(os.path.join(os.path.dirname(output), "help.png"))
        key("Escape")  # closes the help; the run goes on to its end
        if not prompted.wait(TIMEOUT):
            sys.exit("the run did not end")
        time.sleep(1.0)
        shoot(os.path.join(os.path.dirname(output), "banner.png"))
        program.stdin.close()
        print("help.png and banner.png beside it")
    finally:
        for p in reversed(procs):
            stop(p)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
