#!/usr/bin/python3
"""Times the page in headless Chromium: tick accuracy at speeds 1, 4 and 16,
the CPU a tick costs the browser's processes against the desktop program
plus its X server and against the browser's own floor in the same run, the
main thread's busy time at speed 1, and the whole demo at speed 0.

The floor is the same Chromium showing, for as long as a tick at speed 1,
a page of nothing (an empty document), and a page of nothing but a canvas
of the program's size that puts one small box of image data per animation
frame: what any page that animates a canvas costs the browser, whatever it
draws.

Usage: pace.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments; run
with Debian's python3) [--throttle N] (Chromium's CPU throttling, as a slow
machine) [--ticks] (every tick's error too) [--cpu-rounds N] (only the CPU
a tick at speed 1 above the paced floor against the desktop, the three
measured in turn N times, about 45 s a round) [--before SITE-DIR ...]
(with --cpu-rounds: other builds of the page in the same rounds, in turn).
Takes about two minutes. A tick's time is taken with performance.now() when
its report reaches the report panel; the busy time is
Chromium's own count of the page's main-thread task time (DevTools'
Performance.getMetrics, TaskDuration); CPU time is read from
/proc/PID/task/*/schedstat of every process under chromedriver, and of the
desktop program and its Xvfb.
"""

import glob
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "kit"))
from window_test import start_xvfb, stop  # noqa: E402

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from cpu_time import cpu_ns  # noqa: E402

SPEEDS = ((1, 10), (4, 20), (16, 20))  # speed, ticks timed
TICK_S = 3.0  # a tick at speed 1
FLOOR_TICKS = 4  # each floor is measured for this many ticks' time

FLOOR_EMPTY = "<!doctype html><title>floor</title>"
# A box of the size of a rider's picture, moved one pixel a frame along a
# row of the canvas, and put with its dirty rectangle, as the kit puts.
FLOOR_CANVAS = """<!doctype html><title>floor</title>
<canvas id="c" width="%(width)d" height="%(height)d"></canvas>
<script>
  const c = document.getElementById('c'), ctx = c.getContext('2d', {alpha: false});
  const img = ctx.createImageData(c.width, c.height), px = new Uint32Array(img.data.buffer);
  px.fill(0xFFFFFFFF);
  let n = 0;
  const frame = () => {
    const x = n++ %% (c.width - 22), y = 330;
    for (let row = y; row < y + 20; row++) {
      px[row * c.width + x] = 0xFFFFFFFF;
      for (let i = 1; i <= 21; i++)
        px[row * c.width + x + i] = 0xFF0080FF;
    }
    ctx.putImageData(img, 0, 0, x, y, 22, 20);
    requestAnimationFrame(frame);
  };
  ctx.putImageData(img, 0, 0);
  requestAnimationFrame(frame);
</script>"""
# The same box, moved one pixel every third frame of 80 a second, woken by a
# timer set from a message as the kit's page does: the page's pace at speed
# 1 with a rider's steps, and nothing else.
FLOOR_PACED = FLOOR_CANVAS.replace("""    requestAnimationFrame(frame);
  };
  ctx.putImageData(img, 0, 0);
  requestAnimationFrame(frame);""", """  };
  let k = 0, next = performance.now();
  const wake = () => {
    if (k++ %% 3 === 0)
      frame();
    next += 12.5;
    const ch = new MessageChannel();
    ch.port1.onmessage = () => {
      ch.port1.close();
      setTimeout(wake, Math.max(1, Math.ceil(next - performance.now())));
    };
    ch.port2.postMessage(0);
  };
  ctx.putImageData(img, 0, 0);
  wake();""")

WATCH = """
  window.tickTimes = [];
  new MutationObserver(() => {
    const n = document.getElementById('report').textContent.split('时间：').length - 1;
    while (window.tickTimes.length < n)
      window.tickTimes.push(performance.now());
  }).observe(document.getElementById('report'), {characterData: true, subtree: true, childList: true});
"""


# 演示订单 at 最快: the page's data-state changes from the click on.
DEMO_WATCH = """window.runTimes = [];
new MutationObserver(() => window.runTimes.push([document.body.dataset.state,
                                                 performance.now()]))
    .observe(document.body, {attributes: true, attributeFilter: ['data-state']});
window.runTimes.push(['click', performance.now()]);
document.getElementById('demo').click();"""


def demo_times(b):
    """A fresh page's whole demo at speed 0: performance.now() of the click
    and of each state the page went through, by name."""
    b.open("?speed=0")
    b.wait_state("idle")
    b.js(DEMO_WATCH)
    b.wait_state("waiting-key", timeout=120)
    return dict(b.js("return window.runTimes"))


def take(flag, default=None, convert=str, many=False):
    """Removes flag and its value from the command line (every one, with
    many) and gives the value, converted; default without the flag."""
    found = []
    while flag in sys.argv:
        i = sys.argv.index(flag)
        found.append(convert(sys.argv[i + 1]))
        del sys.argv[i:i + 2]
    if many:
        return found
    return found[-1] if found else default


def busy_seconds(b):
    """The main thread's task time so far, and the part of it in scripts."""
    metrics = {m["name"]: m["value"]
               for m in b.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    return metrics["TaskDuration"], metrics["ScriptDuration"]


def descendants(root):
    """root and every process under it."""
    children = {}
    for stat in glob.glob("/proc/[0-9]*/stat"):
        try:
            with open(stat) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(stat.split("/")[2]))
        except (OSError, IndexError, ValueError):
            pass
    out, todo = [], [root]
    while todo:
        p = todo.pop()
        out.append(p)
        todo += children.get(p, [])
    return out


def kind(pid):
    """A Chromium process's --type (renderer, gpu-process, ...), or browser."""
    try:
        with open("/proc/%d/cmdline" % pid, "rb") as f:
            # Chromium rewrites its command line as one string.
            args = f.read().decode(errors="replace").replace("\0", " ").split()
    except OSError:
        return "gone"
    for a in args:
        if a.startswith("--type="):
            return a[len("--type="):]
    return os.path.basename(args[0]).split("-")[0] if args else "?"


def by_process(procs, cpu0, ticks):
    """CPU per tick since cpu0, by kind of process."""
    out = {}
    for p in procs:
        k = kind(p)
        out[k] = out.get(k, 0) + (cpu_ns([p]) - cpu0[p]) / 1e9 / ticks
    return out


def shown(by_kind):
    return ", ".join("%s %.3f s" % kv for kv in sorted(by_kind.items(), key=lambda kv: -kv[1]))


def floor_per_tick(b, html):
    """The browser's CPU a tick (of speed 1) showing the page html, by kind
    of process."""
    b.driver.get(b.server.url(b.server.put("floor.html", html)))
    time.sleep(1)  # loaded and settled
    procs = descendants(b.driver.service.process.pid)
    cpu0 = {p: cpu_ns([p]) for p in procs}
    time.sleep(FLOOR_TICKS * TICK_S)
    return by_process(procs, cpu0, FLOOR_TICKS)


def timed_ticks(b, speed, count):
    """The length of count ticks at speed (s), and the browser's CPU per tick,
    in all and by kind of process."""
    b.open("?orders=sales.txt&speed=%g" % speed)
    b.js(WATCH)
    b.wait(lambda: b.js("return window.tickTimes.length") >= 2, "two reports", 60)
    procs = descendants(b.driver.service.process.pid)
    cpu0 = {p: cpu_ns([p]) for p in procs}
    # Every command to the browser costs chromedriver and the browser
    # process some CPU, and the page a task on its main thread: none while
    # the ticks are timed.
    time.sleep((count + 0.5) * TICK_S / speed)
    b.wait(lambda: b.js("return window.tickTimes.length") >= count + 2, "the ticks",
           60 + 4 * count * TICK_S / speed)
    times = b.js("return window.tickTimes")[1:count + 2]
    ticks = [(t1 - t0) / 1000 for t0, t1 in zip(times, times[1:])]
    by_kind = by_process(procs, cpu0, len(ticks))
    return ticks, sum(by_kind.values()), by_kind


def desktop_cpu_per_tick(build, seconds=12.0):
    """The desktop program at speed 1 on the demo, with its Xvfb: CPU a tick."""
    xvfb, display = start_xvfb()
    folder = tempfile.mkdtemp(prefix="pace_")
    for name in os.listdir(os.path.join(build, "demo")):
        shutil.copy(os.path.join(build, "demo", name), folder)
    env = dict(os.environ, DISPLAY=display, LC_ALL="C.UTF-8")
    for k in ("TAKEAWAY_SPEED", "TAKEAWAY_HOLD", "SDL_VIDEODRIVER"):
        env.pop(k, None)
    proc = subprocess.Popen([os.path.join(build, "takeaway")], cwd=folder, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        time.sleep(5)  # the logo and the first tick
        c0 = cpu_ns([proc.pid, xvfb.pid])
        time.sleep(seconds)
        return (cpu_ns([proc.pid, xvfb.pid]) - c0) / 1e9 / (seconds / 3)
    finally:
        stop(proc)
        stop(xvfb)
        shutil.rmtree(folder, ignore_errors=True)


def cpu_by_turns(build, rounds, sites):
    """The page's CPU a tick at speed 1 above the paced floor, against the
    desktop's, each measured in turn in every round (the floor moves by more
    from minute to minute than the page's part of it), for each site in turn."""
    ratios = {site: [] for site in sites}
    for r in range(rounds):
        desk = desktop_cpu_per_tick(build)
        for site in sites:
            browser.SITE = site
            with browser.Browser() as b:
                size = {"width": browser.shared()["width"], "height": browser.shared()["height"]}
                _, page, _ = timed_ticks(b, 1, FLOOR_TICKS)
                floor = sum(floor_per_tick(b, FLOOR_PACED % size).values())
            ratios[site].append((page - floor) / desk)
            print("round %d, %s: page %.3f s, paced floor %.3f s, above it %.3f s; desktop "
                  "%.3f s (%.1f x)" % (r + 1, site, page, floor, page - floor, desk,
                                       ratios[site][-1]), flush=True)
    for site in sites:
        print("%s: the page above its floor, median of %d rounds: %.1f x the desktop "
              "(%.1f to %.1f)" % (site, rounds, statistics.median(ratios[site]),
                                  min(ratios[site]), max(ratios[site])))


def main():
    before = take("--before", convert=os.path.abspath, many=True)
    rounds = take("--cpu-rounds", 0, int)
    throttle = take("--throttle", 1, float)
    every_tick = "--ticks" in sys.argv
    if every_tick:
        sys.argv.remove("--ticks")
    browser.take_arguments()
    build = browser.BUILD
    if rounds:
        cpu_by_turns(build, rounds, [browser.SITE] + before)
        return
    with browser.Browser() as b:
        b.driver.execute_cdp_cmd("Performance.enable", {})
        if throttle != 1:
            b.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": throttle})
            print("CPU throttled %g x (the throttling keeps the renderer busy by itself: its "
                  "CPU figures are no measure of the page)" % throttle)
        page_cpu = None
        for speed, count in SPEEDS:
            (task0, script0), wall0 = busy_seconds(b), time.monotonic()
            ticks, cpu, by_kind = timed_ticks(b, speed, count)
            task, script = busy_seconds(b)
            task, script, wall = task - task0, script - script0, time.monotonic() - wall0
            want = TICK_S / speed
            print("speed %g, %d ticks of %.4f s: mean %.4f s (%+.2f %%), worst %+.2f %%; "
                  "browser CPU %.3f s a tick"
                  % (speed, len(ticks), want, statistics.mean(ticks),
                     100 * (statistics.mean(ticks) / want - 1),
                     100 * max((t / want - 1 for t in ticks), key=abs), cpu))
            print("  by process: " + shown(by_kind))
            if every_tick:
                print("  ticks: " + " ".join("%+.1f" % (100 * (t / want - 1)) for t in ticks))
            if speed == 1:
                page_cpu, page_kinds = cpu, by_kind
                print("  main thread busy %.2f s of %.1f s (%.1f %%), scripts %.2f s of it"
                      % (task, wall, 100 * task / wall, script))
        desk = desktop_cpu_per_tick(build)
        print("CPU a tick at speed 1: page %.3f s, desktop program + Xvfb %.3f s (%.1f x)"
              % (page_cpu, desk, page_cpu / desk))
        size = {"width": browser.shared()["width"], "height": browser.shared()["height"]}
        for name, html in (("an empty page", FLOOR_EMPTY),
                           ("a canvas, a small put per animation frame", FLOOR_CANVAS % size),
                           ("the same, a small put every third timer wake-up at 80 a second",
                            FLOOR_PACED % size)):
            floor = floor_per_tick(b, html)
            print("browser floor a tick, %s: %.3f s" % (name, sum(floor.values())))
            print("  by process: " + shown(floor))
        print("  the page above the last floor: %.3f s a tick (%.1f x the desktop); by process: %s"
              % (page_cpu - sum(floor.values()), (page_cpu - sum(floor.values())) / desk,
                 shown({k: v - floor.get(k, 0) for k, v in page_kinds.items()})))

        times = demo_times(b)
        print("speed 0, the demo's %d ticks: %.2f s from the click to the prompt "
              "(%.2f s from the program's start)" %
              (b.report().count("时间："), (times["waiting-key"] - times["click"]) / 1000,
               (times["waiting-key"] - times["running"]) / 1000))


if __name__ == "__main__":
    main()
