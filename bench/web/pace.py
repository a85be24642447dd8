#!/usr/bin/python3
"""Times the page in headless Chromium: ten ticks of the demo at speed 1 and
the main thread's busy time meanwhile, then the whole demo at speed 0.

Usage: pace.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments; run
with Debian's python3). Takes about a minute. A tick's time is taken with
performance.now() when its report reaches the report panel; the busy time is
Chromium's own count of the page's main-thread task time (DevTools'
Performance.getMetrics, TaskDuration).
"""

import os
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402

WATCH = """
  window.tickTimes = [];
  new MutationObserver(() => {
    const n = document.getElementById('report').textContent.split('时间：').length - 1;
    while (window.tickTimes.length < n)
      window.tickTimes.push(performance.now());
  }).observe(document.getElementById('report'), {characterData: true, subtree: true, childList: true});
"""


def task_seconds(b):
    metrics = b.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]
    return next(m["value"] for m in metrics if m["name"] == "TaskDuration")


def main():
    browser.take_arguments()
    with browser.Browser() as b:
        b.driver.execute_cdp_cmd("Performance.enable", {})
        b.open("?orders=sales.txt&speed=1")
        b.js(WATCH)
        b.wait(lambda: b.js("return window.tickTimes.length") >= 2, "two reports", 30)
        busy0, wall0 = task_seconds(b), time.monotonic()
        b.wait(lambda: b.js("return window.tickTimes.length") >= 12, "ten more ticks", 60)
        busy, wall = task_seconds(b) - busy0, time.monotonic() - wall0
        times = b.js("return window.tickTimes")[1:12]
        ticks = [(b2 - a) / 1000 for a, b2 in zip(times, times[1:])]
        print("speed 1, ten ticks (s):", " ".join("%.4f" % t for t in ticks))
        print("  mean %.4f s, worst off 3.000 s by %.1f ms" %
              (statistics.mean(ticks), 1000 * max(abs(t - 3) for t in ticks)))
        print("  main thread busy %.2f s of %.1f s (%.1f %%), %.2f ms a frame" %
              (busy, wall, 100 * busy / wall, 1000 * busy / (wall * 80)))

        b.open("?orders=sales.txt&speed=0")
        start = time.monotonic()
        b.wait_state("waiting-key", timeout=120)
        took = time.monotonic() - start
        print("speed 0, the demo's %d ticks: %.2f s from opening the page to the prompt" %
              (b.report().count("时间："), took))


if __name__ == "__main__":
    main()
