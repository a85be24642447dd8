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


def busy_seconds(b):
    """The main thread's task time so far, and the part of it in scripts."""
    metrics = {m["name"]: m["value"]
               for m in b.driver.execute_cdp_cmd("Performance.getMetrics", {})["metrics"]}
    return metrics["TaskDuration"], metrics["ScriptDuration"]


def main():
    browser.take_arguments()
    with browser.Browser() as b:
        b.driver.execute_cdp_cmd("Performance.enable", {})
        b.open("?orders=sales.txt&speed=1")
        b.js(WATCH)
        b.wait(lambda: b.js("return window.tickTimes.length") >= 2, "two reports", 30)
        (task0, script0), wall0 = busy_seconds(b), time.monotonic()
        b.wait(lambda: b.js("return window.tickTimes.length") >= 12, "ten more ticks", 60)
        task, script = busy_seconds(b)
        task, script, wall = task - task0, script - script0, time.monotonic() - wall0
        times = b.js("return window.tickTimes")[1:12]
        ticks = [(b2 - a) / 1000 for a, b2 in zip(times, times[1:])]
        print("speed 1, ten ticks (s):", " ".join("%.4f" % t for t in ticks))
        print("  mean %.4f s, worst off 3.000 s by %.1f ms" %
              (statistics.mean(ticks), 1000 * max(abs(t - 3) for t in ticks)))
        print("  main thread busy %.2f s of %.1f s (%.1f %%, %.2f ms a frame slot), "
              "scripts %.2f s of it" % (task, wall, 100 * task / wall, 1000 * task / (wall * 80),
                                        script))

        # 演示订单 at 最快, timed in the page from the click to the prompt.
        b.open("?speed=0")
        b.wait_state("idle")
        b.js("""window.runTimes = [];
                new MutationObserver(() => window.runTimes.push([document.body.dataset.state,
                                                                 performance.now()]))
                    .observe(document.body, {attributes: true, attributeFilter: ['data-state']});
                window.runTimes.push(['click', performance.now()]);
                document.getElementById('demo').click();""")
        b.wait_state("waiting-key", timeout=120)
        times = dict(b.js("return window.runTimes"))
        print("speed 0, the demo's %d ticks: %.2f s from the click to the prompt "
              "(%.2f s from the program's start)" %
              (b.report().count("时间："), (times["waiting-key"] - times["click"]) / 1000,
               (times["waiting-key"] - times["running"]) / 1000))


if __name__ == "__main__":
    main()
