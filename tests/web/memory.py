#!/usr/bin/python3
"""What runs leave behind in the page: forty runs of 再来一次 end where the
first few did (JavaScript heap, DOM nodes, listeners and program instances,
read from Chromium after a garbage collection), each run starts at the speed
of its address or 1 ×, mouse mode has no 最快, a run past the caps of the
report, the chart and the statistics keeps the newest part of each and
counts the rest, and two long runs stay bounded: mouse mode at 16 × for a
minute, and a file of 100,000 ticks at no waits whose report outgrows what
the panel keeps.
"""

import base64
import json
import os
import re
import sys
import tempfile
import time
import unittest

from selenium.webdriver.support.ui import Select

import browser
import file_mode

WORKED_EXAMPLE = "1 0 2 4 10 12\n"
REPORT_MAX = 16 * 1024 * 1024  # characters the report panel keeps
POINTS_MAX = 4000              # ticks the chart keeps
DROPPED = re.compile(r"^（前面的 (\d+) 行不再显示）\n")


def long_book(ticks):
    """998 orders at one house, two a tick: the riders they pay for (36)
    make every report long; then one order at the last tick, which keeps
    the run going (an order not yet due costs nothing) until it is placed."""
    orders = ["%d %d 8 8 8 8" % (k + 1, k // 2) for k in range(998)]
    return "\n".join(orders + ["999 %d 0 0 2 2" % (ticks - 1)]) + "\n"


# Before the page's scripts: counts the ticks, and keeps a weak reference to
# every program instance made (the program's script defines createTakeaway).
WATCH = """
window.takeawayTickCount = 0;
addEventListener('takeaway-tick', () => takeawayTickCount++);
window.takeawayInstances = [];
let made;
Object.defineProperty(window, 'createTakeaway', {
  configurable: true,
  get: () => made,
  set: (f) => {
    made = (...args) => f(...args).then((p) => {
      takeawayInstances.push(new WeakRef(p));
      return p;
    });
  },
});
"""


# The caps of a run, lowered so that a run of 2,000 ticks (about 1.1 million
# characters of report, 50 kB of statistics) passes each of them; the long
# run below meets the page's own report and chart caps.
LOWERED = {"report": 256 * 1024, "points": 500, "stats": 16 * 1024}
CAPS = {"report": REPORT_MAX, "points": POINTS_MAX, "stats": 16 * 1024 * 1024,
        "inflated": 32 * 1024 * 1024}

# Before the page's scripts: keeps every file the page hands to a download,
# and the most points the chart held, as each tick finds it (the page's own
# listener, which adds the tick, comes after this one).
WATCH_CAPS = """
window.takeawayMostPoints = 0;
addEventListener('takeaway-tick', () => {
  if (window.takeawayChart)
    takeawayMostPoints = Math.max(takeawayMostPoints, takeawayChart.data[0].length);
});
window.takeawaySaved = [];
const makeUrl = URL.createObjectURL;
URL.createObjectURL = (blob) => {
  takeawaySaved.push(blob);
  return makeUrl.call(URL, blob);
};
"""


def saved(b, button):
    """Clicks the button; returns the bytes of the file it saved."""
    b.js("takeawaySaved = []")
    b.driver.find_element("id", button).click()
    data = b.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        takeawaySaved[0].arrayBuffer().then((buffer) => {
          const bytes = new Uint8Array(buffer);
          let s = '';
          for (let i = 0; i < bytes.length; i += 0x8000)
            s += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
          done(btoa(s));
        });""")
    return base64.b64decode(data)


class Caps(unittest.TestCase):
    """What a run keeps past each cap, with the caps lowered by the test's
    own setting (the page offers none)."""

    def browser_with(self, caps):
        b = browser.Browser()
        self.addCleanup(b.close)
        b.add_init_script("window.takeawayTestCaps = %s;" % json.dumps(caps))
        b.add_init_script(WATCH_CAPS)
        return b

    def test_a_setting_may_lower_a_cap_never_raise_it(self):
        for asked, caps in (({}, CAPS), (LOWERED, dict(CAPS, **LOWERED)),
                            ({"report": 2 ** 40, "points": 0, "stats": "1024"}, CAPS),
                            ({"points": 1.5, "stats": -1}, CAPS)):
            with self.subTest(asked=asked):
                b = self.browser_with(asked)
                b.open()
                b.wait_state("idle")
                self.assertEqual(b.js("return takeawayCaps"), caps)

    def test_past_each_cap_the_newest_part_is_kept_and_the_rest_counted(self):
        b = self.browser_with(LOWERED)
        # Below the caps the statistics are the batch runner's, and no word.
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        self.assertEqual(saved(b, "export-stats"), file_mode.batch_stats(WORKED_EXAMPLE))
        self.assertEqual(b.messages(), "")

        sales = long_book(2000)
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        out = file_mode.batch(sales)[0].decode() + browser.PROMPT
        stats = file_mode.batch_stats(sales)
        header, rows = stats.splitlines(True)[0], stats.splitlines(True)[1:]
        ticks = len(rows)

        # The report: one line counting the lines left out, then the output's
        # last part from the start of a line, within the cap.
        report = b.report()
        dropped = DROPPED.match(report)
        self.assertTrue(dropped, report[:100])
        lines = int(dropped.group(1))
        self.assertGreater(lines, 0)
        kept = report[dropped.end():]
        self.assertEqual(kept, "".join(out.splitlines(True)[lines:]))
        self.assertLessEqual(len(kept), LOWERED["report"])
        self.assertEqual(report.count("（前面的"), 1)

        # The chart: within its cap, tick 0 and the newest kept, the newer
        # half in full; every point the tick's own values.
        b.wait(lambda: b.js("const d = takeawayChart.data[0]; return d[d.length - 1]") == ticks - 1,
               "the chart's last tick")
        data = b.js("return takeawayChart.data")
        times = data[0]
        self.assertLessEqual(len(times), LOWERED["points"])
        self.assertEqual(b.js("return takeawayMostPoints"), LOWERED["points"], "at every tick")
        self.assertEqual(times[0], 0)
        self.assertEqual(times, sorted(set(times)))
        half = LOWERED["points"] // 2
        self.assertEqual(times[-half:], list(range(ticks - half, ticks)))
        values = {int(r.split(b",")[0]): [int(v) for v in r.split(b",")[1:5]] for r in rows}
        for i, tick in enumerate(times):
            self.assertEqual([series[i] for series in data[1:]], values[tick], "tick %d" % tick)

        # The statistics: the header and the newest rows within the cap (the
        # oldest go a 256th of it at a time), and a word on the rest.
        for _ in range(2):
            got = saved(b, "export-stats")
            self.assertTrue(got.startswith(header))
            kept_rows = got[len(header):].splitlines(True)
            self.assertEqual(kept_rows, rows[-len(kept_rows):])
            size = len(got) - len(header)
            self.assertLessEqual(size, LOWERED["stats"])
            self.assertGreater(size, LOWERED["stats"] - (LOWERED["stats"] >> 8) - max(map(len, rows)))
            # Pressed twice, still one line.
            self.assertEqual(b.messages(), "统计超过了 16384 字节：保存的文件只有表头和最后 %d 行，"
                             "前面的 %d 行没有保存\n" % (len(kept_rows), ticks - len(kept_rows)))


class Panel(unittest.TestCase):
    def test_the_panel_draws_the_part_of_the_report_in_view_only(self):
        # Some 1,400,000 characters: seven groups of blocks. Out of view, a
        # group is skipped by the browser's layout and paint, so that a
        # frame costs the same however long the report; scrolled to, it is
        # drawn as any other.
        with browser.Browser() as b:
            sales = long_book(1000)
            b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
            self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
            drawn = lambda: b.js("""
                return [...document.querySelectorAll('#report .group')]
                    .map(g => g.firstChild.checkVisibility({contentVisibilityAuto: true}));""")
            # The group being written is always laid out; a full one only in view.
            b.wait(lambda: drawn()[-1] and not drawn()[0], "the newest group drawn, the first not")
            groups = drawn()
            self.assertGreaterEqual(len(groups), 5)
            self.assertLessEqual(groups.count(True), 2, "the groups in view only")
            b.js("document.getElementById('report').scrollTop = 0")
            b.wait(lambda: drawn()[0] and not drawn()[-2], "the first group drawn once in view")
            top = b.js("""
                const r = document.getElementById('report').getBoundingClientRect();
                const line = document.caretRangeFromPoint
                    ? document.caretRangeFromPoint(r.left + 20, r.top + 15) : null;
                return line ? line.startContainer.data.slice(0, 5) : null;""")
            if top is not None:
                self.assertEqual(top, "时间：0\n", "the report's first line, at the top")
            self.assertEqual(b.report(), file_mode.batch(sales)[0].decode() + browser.PROMPT)
            b.press_key()


MEASURED = browser.only_in_chromium("the heap, node and listener counts come from Chromium's "
                                    "DevTools protocol")


class Memory(unittest.TestCase):
    def setUp(self):
        self.browser = b = browser.Browser()
        self.addCleanup(b.close)
        if browser.ENGINE == "chromium":
            b.driver.execute_cdp_cmd("Performance.enable", {})
        b.add_init_script(WATCH)

    def cdp(self, cmd, **args):
        return self.browser.driver.execute_cdp_cmd(cmd, args)

    def programs(self):
        """The memory size of every program instance still alive."""
        return self.browser.js("return takeawayInstances.map(r => r.deref()).filter(p => p)"
                               ".map(p => p.HEAP8.buffer.byteLength)")

    def measure(self):
        self.cdp("HeapProfiler.collectGarbage")
        m = {x["name"]: x["value"] for x in self.cdp("Performance.getMetrics")["metrics"]}
        return {"heap": m["JSHeapUsedSize"], "nodes": m["Nodes"],
                "listeners": m["JSEventListeners"], "programs": self.programs()}

    def speed_text(self):
        return Select(self.browser.driver.find_element("id", "speed")).first_selected_option.text

    def answer(self, way):
        """Answers the prompt as a user would: a key, a click or a tap on the
        canvas (at a point found by a script: the driver keeps every element
        it is asked for, which would keep each run's canvas)."""
        b = self.browser
        if way == "key":
            b.press_key()
            return
        x, y = b.js("const r = document.getElementById('screen').getBoundingClientRect();"
                    "return [r.left + r.width / 3, r.top + r.height / 3];")
        if way == "click":
            for kind in ("mousePressed", "mouseReleased"):
                self.cdp("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left", clickCount=1)
        else:
            self.cdp("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
            self.cdp("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    @MEASURED
    def test_forty_runs_of_again_end_where_the_first_few_did(self):
        # Each way of answering in turn: a key, a click, a tap at the
        # prompt, and a refused file, whose 再来一次 comes with no prompt.
        b = self.browser
        ways = ("key", "click", "tap", "refused")
        with tempfile.TemporaryDirectory() as d:
            files = {}
            for name, sales in (("orders.txt", WORKED_EXAMPLE), ("refused.txt", "1 0 2 5 10 12\n")):
                files[name] = os.path.join(d, name)
                with open(files[name], "w") as f:
                    f.write(sales)
            b.open()
            b.wait_state("idle")
            seen = []
            for run in range(40):
                way = ways[run % len(ways)]
                # The list is off on the start screen; the page's own script
                # picks no waits, as the speed a run starts at is 1 x.
                b.js("document.getElementById('speed').value = '0'")
                b.driver.find_element("id", "file").send_keys(
                    files["refused.txt" if way == "refused" else "orders.txt"])
                if way == "refused":
                    self.assertEqual(b.wait_state("waiting-key", "refused"), "refused")
                else:
                    self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
                    self.answer(way)
                    b.wait_state("ended")
                b.driver.find_element("id", "again").click()
                b.wait_state("idle")
                seen.append(self.measure())
        # The first runs warm the engine up (its heap grows by some 30 kB a
        # run, then by about 1.5 kB, and less and less).
        settled = seen[9]
        for run, m in enumerate(seen[10:], 11):
            with self.subTest(run=run, way=ways[(run - 1) % len(ways)]):
                for key in ("heap", "nodes", "listeners"):
                    self.assertLessEqual(m[key], settled[key] * 1.1,
                                         "%s after run %d against run 10" % (key, run))
                self.assertEqual(m["programs"], [], "every instance freed")
        print("run 40: heap %d, nodes %d, listeners %d (run 10: %d, %d, %d)"
              % (seen[39]["heap"], seen[39]["nodes"], seen[39]["listeners"],
                 settled["heap"], settled["nodes"], settled["listeners"]), file=sys.stderr)

    def test_each_run_starts_at_its_addresss_speed_or_one(self):
        b = self.browser
        b.open("?orders=%s&speed=4" % b.server.put("sales.txt", WORKED_EXAMPLE))
        b.wait_state("running")
        self.assertEqual(self.speed_text(), "4 ×")
        Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
        b.wait_state("waiting-key")
        b.press_key()
        b.wait_state("ended")
        b.driver.find_element("id", "again").click()
        b.wait_state("idle")
        self.assertEqual(self.speed_text(), "1 ×")
        for way in ("mouse", "demo"):
            with self.subTest(way):
                b.driver.find_element("id", way).click()
                b.wait(lambda: b.js("return document.title").startswith("takeaway"), "the window")
                self.assertEqual(b.js("return document.title"), "takeaway", "1 x has no mark")
                self.assertEqual(self.speed_text(), "1 ×")
                b.open()
                b.wait_state("idle")

    def test_mouse_mode_offers_no_waits_at_all_never(self):
        b = self.browser
        for speed, shown in (("0", "16 ×"), ("1000", "16 ×"), ("8", "8 ×")):
            with self.subTest(speed=speed):
                b.open("?mode=mouse&speed=" + speed)
                b.wait(lambda: b.js("return document.title").startswith("takeaway"), "the window")
                self.assertEqual(self.speed_text(), shown)
                self.assertEqual(b.js("return document.title"), "takeaway — " + shown)
                offered = b.js("return [...document.querySelectorAll('#speed option')]"
                               ".filter(o => !o.hidden && !o.disabled).map(o => o.text)")
                self.assertNotIn("最快", offered)
                self.assertEqual(offered[0], "¼ ×")
                self.assertEqual(offered[-1], "16 ×")
                if shown != speed + " ×":
                    self.assertIn(speed, b.messages(), "the change is told")
        # File mode offers it again.
        b.open("?orders=sales.txt&speed=1")
        b.wait_state("running")
        Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key")

    @MEASURED
    def test_a_mouse_run_at_16x_for_a_minute_stays_bounded(self):
        b = self.browser
        b.open("?mode=mouse&speed=16")
        b.wait(lambda: b.js("return takeawayTickCount") >= 20, "twenty ticks")
        first = self.measure()
        time.sleep(60)
        ticks = b.js("return takeawayTickCount")
        last = self.measure()
        self.assertGreater(ticks, 100, "the run went on")
        self.assertEqual(b.state(), "running")
        # A minute of reports is some 30,000 characters: the heap may grow
        # by what that takes, and nothing else does.
        self.assertLess(last["heap"] - first["heap"], 4 * 1024 * 1024)
        # Each frame's wait listens on a message channel of its own, freed
        # with it: a count that moves, but never by the 70,000 waits run.
        self.assertLess(last["listeners"], 1000)
        self.assertLess(last["nodes"] - first["nodes"], 100)
        self.assertEqual(len(last["programs"]), 1)
        self.assertEqual(last["programs"], first["programs"], "the program's memory did not grow")

    @MEASURED
    @unittest.skipUnless(os.environ.get("TAKEAWAY_WEB_LONG") == "1",
                         "a run of 100,000 ticks takes 12 to 35 minutes: TAKEAWAY_WEB_LONG=1 runs it")
    def test_a_file_run_of_100000_ticks_at_no_waits_stays_bounded(self):
        b = self.browser
        sales = long_book(100000)
        b.add_init_script(WATCH_CAPS)
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
        started = time.monotonic()
        samples = []
        for at in (40000, 70000, None):
            if at:
                b.wait(lambda: b.js("return takeawayTickCount") >= at, "tick %d" % at, timeout=1800)
            else:
                self.assertEqual(b.wait_state("waiting-key", timeout=1800), "waiting-key")
            # The rows kept by then lie between the ticks counted before and
            # after the measure: the heap's allowance for them takes the fewer
            # for the first sample and the more for a later one.
            before = b.js("return takeawayTickCount")
            m = self.measure()
            m["ticks"] = (before, b.js("return takeawayTickCount"))
            m["seconds"] = round(time.monotonic() - started)
            samples.append(m)
            # Small answers only: the whole text, handed to the driver, would
            # stay in the page's heap for the next sample to count.
            size, notes = b.js("const t = document.getElementById('report').textContent;"
                               "return [t.length, t.split('（前面的').length - 1];")
            self.assertLessEqual(size, REPORT_MAX + 100)
            self.assertEqual(notes, 1, "one line at the top")
            self.assertLessEqual(b.js("return takeawayChart.data[0].length"), POINTS_MAX)
        for m in samples:
            print("tick %d-%d at %d s: heap %d, nodes %d, listeners %d"
                  % (m["ticks"] + (m["seconds"], m["heap"], m["nodes"], m["listeners"])),
                  file=sys.stderr)
        for later in samples[1:]:
            # Every tick's statistics row is kept (well below their cap here),
            # as bytes in array buffers, outside the heap measured: a string
            # a row would be 60,000 objects more, some 40 bytes each.
            for key in ("heap", "nodes"):
                self.assertLessEqual(later[key], samples[0][key] * 1.1, key)
            self.assertLess(later["listeners"], 1000)  # as in mouse mode
            self.assertEqual(later["programs"], samples[0]["programs"])
        # At the prompt: the line counts the lines no longer shown, and the
        # rest is the output's last part, the prompt included.
        out = file_mode.batch(sales)[0].decode() + browser.PROMPT
        report = b.report()
        dropped = DROPPED.match(report)
        self.assertTrue(dropped)
        lines = int(dropped.group(1))
        self.assertEqual(report[dropped.end():], "".join(out.splitlines(True)[lines:]))
        self.assertGreater(lines, 0)
        # The statistics kept are whole, across some forty blocks of bytes.
        self.assertEqual(saved(b, "export-stats"), file_mode.batch_stats(sales))
        # The chart's newest point is the last tick; its oldest the first.
        ticks = out.count("时间：")
        b.wait(lambda: b.js("const d = takeawayChart.data[0]; return d[d.length - 1]") == ticks - 1,
               "the chart's last tick")
        times = b.js("return takeawayChart.data[0]")
        self.assertEqual(times[0], 0)
        self.assertEqual(times, sorted(set(times)))


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
