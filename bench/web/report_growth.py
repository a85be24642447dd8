#!/usr/bin/python3
"""Ticks per second at no waits as the page's report grows to its cap, in
headless Chromium: the endless 36-rider file of tests/web/memory.py (every
report some 1,300 characters), sampled over a few seconds at a time from the
start until the report panel has held its cap (16 Mi characters) for a
while. Prints each sample (the report's characters, ticks and frames per
second) and the ratio of the start's ticks per second to the cap's.

Usage: report_growth.py SITE-DIR BUILD-DIR SOURCE-DIR [--seconds=N]
(the web tests' arguments; run with Debian's python3). --cap=N lowers the
report's cap (as the tests do) to compare.
"""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402
import memory  # noqa: E402

# Before the page's scripts: the ticks and the frames the page has painted.
COUNT = """
window.benchTicks = 0;
window.benchFrames = 0;
addEventListener('takeaway-tick', () => benchTicks++);
(function frame() { benchFrames++; requestAnimationFrame(frame); })();
"""


def option(name, default):
    for a in list(sys.argv[1:]):
        if a.startswith("--%s=" % name):
            sys.argv.remove(a)
            return float(a.split("=", 1)[1])
    return default


def main():
    sample = option("seconds", 4)
    cap = int(option("cap", 0))
    browser.take_arguments()
    with browser.Browser() as b:
        if cap:
            b.add_init_script("window.takeawayTestCaps = {report: %d};" % cap)
        b.add_init_script(COUNT)
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", memory.long_book(10 ** 6)))
        b.wait(lambda: b.js("return benchTicks") >= 50, "the first ticks")
        # The report's size from its blocks of some 2,048 characters: its
        # whole text, asked for, would cost the page more than a sample does.
        read = lambda: b.js("""
            const r = document.getElementById('report');
            return [benchTicks, benchFrames, performance.now(),
                    r.querySelectorAll('.chunk:not(.dropped)').length * 2048,
                    r.querySelector('.dropped') !== null];""")
        samples, capped = [], 0
        while capped < 3:
            t0, f0, at0, _, _ = read()
            time.sleep(sample)
            t1, f1, at1, size, dropped = read()
            seconds = (at1 - at0) / 1000
            samples.append(((t1 - t0) / seconds, (f1 - f0) / seconds, size))
            print("about %10d characters  %6.0f ticks/s  %5.1f frames/s%s"
                  % (size, samples[-1][0], samples[-1][1], "  (at the cap)" if dropped else ""),
                  flush=True)
            capped += dropped
        start = samples[0][0]
        end = sum(s[0] for s in samples[-3:]) / 3
        print("start %.0f ticks/s, at the cap %.0f ticks/s: %.2f x" % (start, end, start / end))


if __name__ == "__main__":
    main()
