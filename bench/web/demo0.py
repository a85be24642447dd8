#!/usr/bin/python3
"""Times the whole demo at speed 0 in headless Chromium, from the click on
演示订单 to the key-press prompt, by turns against other builds of the page.

Usage: demo0.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments; run
with Debian's python3) [--before SITE-DIR ...] [--browsers N] (fresh
browsers a site, 6) [--loads M] (page loads a browser, 3) [--phases] (where
a run's time goes, from the page's own marks).

A browser's first load has no code cache of the program yet, so it is
counted apart from the later loads. Each round starts one fresh browser for
every site in turn.
"""

import os
import statistics
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402

WATCH = """window.runTimes = [];
new MutationObserver(() => window.runTimes.push([document.body.dataset.state,
                                                 performance.now()]))
    .observe(document.body, {attributes: true, attributeFilter: ['data-state']});
window.runTimes.push(['click', performance.now()]);
document.getElementById('demo').click();"""


def one_run(b):
    b.open("?speed=0")
    b.wait_state("idle")
    b.js(WATCH)
    b.wait_state("waiting-key", timeout=120)
    times = dict(b.js("return window.runTimes"))
    return (times["waiting-key"] - times["click"]) / 1000


def take(flag, default, convert=str, many=False):
    found = []
    while flag in sys.argv:
        i = sys.argv.index(flag)
        found.append(convert(sys.argv[i + 1]))
        del sys.argv[i:i + 2]
    if many:
        return found
    return found[-1] if found else default


def main():
    before = take("--before", None, os.path.abspath, many=True)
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
