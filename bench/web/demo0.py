#!/usr/bin/python3
"""Times the whole demo at speed 0 in headless Chromium, from the click on
演示订单 to the key-press prompt, by turns against other builds of the page.

Usage: demo0.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments; run
with Debian's python3) [--before SITE-DIR ...] [--browsers N] (fresh
browsers a site, 6) [--loads M] (page loads a browser, 3).

A browser's first load has no code cache of the program yet, so it is
counted apart from the later loads. Each round starts one fresh browser for
every site in turn.
"""

import os
import statistics

# This folder's pace.py, first on the path, puts tests/web (which has a
# pace.py of its own) on the path for browser: it is imported first.
from pace import demo_times, take
import browser  # noqa: E402


def one_run(b):
    times = demo_times(b)
    return (times["waiting-key"] - times["click"]) / 1000


def main():
    before = take("--before", convert=os.path.abspath, many=True)
    browsers = take("--browsers", 6, int)
    loads = take("--loads", 3, int)
    browser.take_arguments()
    sites = [browser.SITE] + before
    first = {s: [] for s in sites}
    later = {s: [] for s in sites}
    for round_ in range(browsers):
        for site in sites:
            browser.SITE = site
            with browser.Browser() as b:
                runs = [one_run(b) for _ in range(loads)]
            first[site].append(runs[0])
            later[site].extend(runs[1:])
            print("round %d %s: %s" % (round_ + 1, site, " ".join("%.3f" % r for r in runs)),
                  flush=True)
    for site in sites:
        every = first[site] + later[site]
        print("%s: median %.3f s (%.3f to %.3f); first loads %.3f s; later loads %s"
              % (site, statistics.median(every), min(every), max(every),
                 statistics.median(first[site]),
                 "%.3f s" % statistics.median(later[site]) if later[site] else "none"))


if __name__ == "__main__":
    main()
