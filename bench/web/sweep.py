#!/usr/bin/python3
"""Times the page's load experiment in headless Chromium: a sweep of 20
loads x 10 seeds (the fields as they start, takeaway-batch --sweep's
defaults: 200 runs of 100 orders), from the click on 运行 to both charts
drawn.

Usage: sweep.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments; run
with Debian's python3) [--loads M] (page loads, 5) [--sweeps N] (sweeps a
page load, 5).

A page load's first sweep also starts the worker, fetches and compiles the
batch's WebAssembly: it is counted apart from the later ones.
"""

import statistics

# This folder's pace.py, first on the path, puts tests/web on the path.
from pace import take
import browser  # noqa: E402

# From the click (before the page's own listener) to #experiment's data-state
# turning to drawn, which the charts' draw hooks set.
WATCH = """
window.takeawaySweepTimes = [];
addEventListener('click', (e) => {
  if (e.target.id !== 'sweep-run')
    return;
  const t0 = performance.now(), panel = document.getElementById('experiment');
  const seen = new MutationObserver(() => {
    if (panel.dataset.state === 'drawn') {
      seen.disconnect();
      takeawaySweepTimes.push(performance.now() - t0);
    }
  });
  seen.observe(panel, {attributes: true, attributeFilter: ['data-state']});
}, true);
"""


def main():
    loads = take("--loads", 5, int)
    sweeps = take("--sweeps", 5, int)
    browser.take_arguments()
    first, later = [], []
    with browser.Browser(1280, 650) as b:
        b.add_init_script(WATCH)
        for load in range(loads):
            b.open()
            b.wait_state("idle")
            b.driver.find_element("id", "start-experiment").click()
            for k in range(sweeps):
                b.driver.find_element("id", "sweep-run").click()
                b.wait(lambda: b.js("return takeawaySweepTimes.length") > k, "the sweep drawn")
            times = [t / 1000 for t in b.js("return takeawaySweepTimes")]
            first.append(times[0])
            later.extend(times[1:])
            print("load %d: %s" % (load + 1, " ".join("%.3f" % t for t in times)), flush=True)
    print("first sweep of a page load: median %.3f s (%.3f to %.3f)"
          % (statistics.median(first), min(first), max(first)))
    if later:
        print("later sweeps: median %.3f s (%.3f to %.3f)"
              % (statistics.median(later), min(later), max(later)))


if __name__ == "__main__":
    main()
