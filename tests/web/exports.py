#!/usr/bin/python3
"""What the page gives back: the report, the statistics and a mouse session's
orders saved as files (in Chromium's download folder), and the order times
(in both engines), each byte for byte what the desktop programs write for the
same run, and a link that carries the order file in the address and runs it
again.
"""

import base64
import json
import os
import random
import shutil
import subprocess
import tempfile
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains

import browser
import file_mode

GOLDEN = ("worked_example", "bankrupt_money", "licence_revoked")
# (press, release) in client pixels, and the record a taken drag writes (its
# cells: restaurant row and column, diner row and column) or the note on one
# not taken.
DRAGS = [
    ((100, 180), (500, 420), (4, 2, 10, 12)),
    ((260, 260), (260, 260), (6, 6, 6, 6)),
    ((620, 100), (800, 300), "800, 300　没有接单：起点或终点不在小镇的房子上"),  # onto the panel
    ((300, 740), (300, 300), "300, 300　没有接单：按下时不在画面上"),  # pressed below the canvas
]


def golden(name):
    with open(os.path.join(browser.SOURCE, "tests", "golden", name + ".txt")) as f:
        return f.read()


def batch_stats(sales):
    """takeaway-batch --stats for an order file: (report, statistics) as bytes."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "sales.txt"), "w") as f:
            f.write(sales)
        done = subprocess.run([os.path.join(browser.BUILD, "takeaway-batch"), "--stats", "stats.csv"],
                              cwd=d, env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True,
                              timeout=browser.TIMEOUT)
        with open(os.path.join(d, "stats.csv"), "rb") as f:
            return done.stdout, f.read()


def deflated(data):
    """Raw deflate at its best, in base64url without padding: a link's order file."""
    z = zlib.compressobj(9, zlib.DEFLATED, -15)
    return base64.urlsafe_b64encode(z.compress(data) + z.flush()).decode().rstrip("=")


def exports_demo():
    with open(os.path.join(browser.SOURCE, "demo", "sales.txt"), "rb") as f:
        return f.read()


def reports(text):
    """A mouse session's report panel: its reports, the mouse lines left out."""
    return "".join(line + "\n" for line in text.split("\n")[:-1] if not line.startswith("mouse "))


class Downloads:
    """Chromium's download folder for one browser: saved files by name."""

    def __init__(self, b):
        self.folder = tempfile.mkdtemp(prefix="takeaway-downloads-")
        b.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                 {"behavior": "allow", "downloadPath": self.folder})
        self.b = b

    def save(self, button, name):
        """Clicks the button; returns the bytes of the file it saved as name."""
        path = os.path.join(self.folder, name)
        if os.path.exists(path):
            os.remove(path)
        self.b.driver.find_element("id", button).click()
        self.b.wait(lambda: os.path.exists(path) and not os.path.exists(path + ".crdownload"),
                    "the download of " + name)
        with open(path, "rb") as f:
            return f.read()

    def close(self):
        shutil.rmtree(self.folder, ignore_errors=True)


class Exports(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if getattr(browser, "ENGINE", "chromium") != "chromium":
            raise unittest.SkipTest("the download folder is set through Chromium's DevTools protocol")
        cls.browser = browser.Browser()
        cls.downloads = Downloads(cls.browser)

    @classmethod
    def tearDownClass(cls):
        cls.downloads.close()
        cls.browser.close()

    def test_report_and_statistics_of_a_file_are_the_batch_runners(self):
        b, d = self.browser, self.downloads
        for name in GOLDEN:
            with self.subTest(name):
                sales = golden(name)
                out, stats = batch_stats(sales)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
                self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
                self.assertEqual(d.save("export-stats", "takeaway-stats.csv"), stats)
                self.assertTrue(b.js("return document.getElementById('export-orders').hidden"),
                                "no recorded orders in file mode")
                b.press_key()
                b.wait_state("ended")
                # As the desktop program writes it: the prompt, then the key's line feed.
                self.assertEqual(d.save("export-report", "takeaway-report.txt"),
                                 out + browser.PROMPT.encode() + b"\n")

    def test_mouse_session_saves_the_orders_it_took_and_they_play_back_the_same(self):
        b, d = self.browser, self.downloads
        b.open("?mode=mouse&speed=4")
        b.wait(lambda: b.js("return document.title") != "外卖 takeaway", "the window")
        rect = b.js("const r = document.getElementById('screen').getBoundingClientRect();"
                    "return [r.left, r.top];")
        want = []
        for press, release, taken in DRAGS:
            before = b.report().count("时间：")
            actions = ActionChains(b.driver).w3c_actions
            actions.pointer_action.move_to_location(rect[0] + press[0], rect[1] + press[1])
            actions.pointer_action.pointer_down()
            actions.pointer_action.move_to_location(rect[0] + release[0], rect[1] + release[1])
            actions.pointer_action.pointer_up()
            actions.perform()
            up = "mouse up: %d, %d\n" % release
            b.wait(lambda: b.report().count(up) == 1, "the release's line")
            self.assertEqual(b.report().count("mouse down: %d, %d\n" % press), press[1] < 690)
            # The order's time is the tick that took it: the reports before its line.
            tick = b.report().split(up)[0].count("时间：")
            self.assertIn(tick, (before, before + 1))
            notes = lambda: b.js("return document.getElementById('notes').textContent")
            if isinstance(taken, tuple):
                want.append("%d %d %d %d %d %d\n" % ((len(want) + 1, tick) + taken))
                self.assertNotIn("没有接单", notes())
            else:
                b.wait(lambda: notes() == taken, "the note on the drag not taken")
        # Two ticks more: the last order has been placed and reported.
        ticks = b.report().count("时间：")
        b.wait(lambda: b.report().count("时间：") >= ticks + 2, "two more ticks")
        b.driver.find_element("id", "pause").click()
        b.wait(lambda: b.js("return document.getElementById('pause').getAttribute('aria-pressed')")
               == "true", "the pause")
        recorded = d.save("export-orders", "takeaway-orders.txt")
        self.assertEqual(recorded.decode(), "".join(want))
        session = b.report()
        saved_stats = d.save("export-stats", "takeaway-stats.csv")
        saved_report = d.save("export-report", "takeaway-report.txt")
        self.assertEqual(saved_report, session.encode())
        b.driver.find_element("id", "share").click()
        link = b.js("return document.getElementById('share-url').value")
        self.assertTrue(link.endswith("&speed=4"), link)

        # Played back as an order file, the session's ticks come again, report
        # and statistics, then the run goes on to deliver everything.
        out, stats = batch_stats(recorded.decode())
        played = reports(session)
        self.assertGreater(played.count("时间："), 2)
        self.assertTrue(out.decode().startswith(played), "the session's reports come first")
        rows = saved_stats.decode().splitlines(keepends=True)
        self.assertEqual(len(rows), 1 + session.count("时间："))
        self.assertEqual(stats.decode().splitlines(keepends=True)[:len(rows)], rows)
        path = os.path.join(d.folder, "takeaway-orders.txt")
        b.open("?speed=0")
        b.wait_state("idle")
        b.driver.find_element("id", "file").send_keys(path)
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        b.press_key()
        # The session's link carries the same orders.
        b.go(link.replace("&speed=4", "&speed=0"))
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        b.press_key()


# Saved files in either engine: Chromium's download folder, or in WebKit
# (whose driver sets none) the blob the page hands to the browser for it.
KEEP_SAVED = """
window.takeawaySaved = {};
(function() {
  const blobs = new Map(), make = URL.createObjectURL, click = HTMLAnchorElement.prototype.click;
  URL.createObjectURL = function(b) { const u = make.call(URL, b); blobs.set(u, b); return u; };
  HTMLAnchorElement.prototype.click = function() {
    if (this.download && blobs.has(this.href))
      takeawaySaved[this.download] = blobs.get(this.href);
    return click.call(this);
  };
})();"""


def saved(b, downloads, button, name):
    """Clicks the button; the bytes of the file it saves as name."""
    if downloads:
        return downloads.save(button, name)
    b.js("delete takeawaySaved[arguments[0]]", name)
    b.driver.find_element("id", button).click()
    b.wait(lambda: b.js("return !!takeawaySaved[arguments[0]]", name), "the file " + name)
    data = b.driver.execute_async_script("""
        const done = arguments[arguments.length - 1];
        takeawaySaved[arguments[0]].arrayBuffer().then((a) => {
          let s = '';
          for (const c of new Uint8Array(a)) s += String.fromCharCode(c);
          done(btoa(s));
        });""", name)
    return base64.b64decode(data)


def times_until(csv, tick, handed):
    """A run's order times as they stood at the end of tick: each tick after
    it emptied, and the rider of an order not handed out by then."""
    lines = csv.decode().split("\n")
    rows = [lines[0]]
    for line in lines[1:-1]:
        f = line.split(",")
        for i in (6, 8, 9, 10):  # placed, picked_up, delivered, fined
            if f[i] and int(f[i]) > tick:
                f[i] = ""
        if int(f[0]) not in handed:
            f[7] = ""
        rows.append(",".join(f))
    return ("\n".join(rows) + "\n").encode()


class OrderTimes(unittest.TestCase):
    """#export-order-times in both engines: the bytes takeaway-batch
    --order-times writes, mid-run for the ticks so far and at the end."""

    def test_order_times_are_the_batch_runners_mid_run_and_at_the_end(self):
        with browser.Browser() as b:
            downloads = Downloads(b) if browser.ENGINE == "chromium" else None
            try:
                b.add_init_script(KEEP_SAVED)
                b.add_init_script(file_mode.WATCH_TICKS)
                demo = exports_demo().decode()
                want = file_mode.batch_file(demo, "--order-times")
                b.open("?orders=%s&speed=0&seek=6" % b.server.put("sales.txt", demo))
                b.wait(lambda: b.js("return document.getElementById('pause')"
                                    ".getAttribute('aria-pressed')") == "true", "the jump's pause")
                ticks = b.js("return takeawayTicks")
                self.assertEqual(ticks[-1]["time"], 6)
                handed = {h[0] for t in ticks for h in t["handed"]}
                mid = saved(b, downloads, "export-order-times", "takeaway-order-times.csv")
                self.assertEqual(mid.decode(), times_until(want, 6, handed).decode())
                self.assertNotEqual(mid, want, "mid-run, some orders are still on their way")
                b.driver.find_element("id", "pause").click()
                b.wait_state("waiting-key")
                self.assertEqual(saved(b, downloads, "export-order-times",
                                       "takeaway-order-times.csv").decode(), want.decode())
            finally:
                if downloads:
                    downloads.close()


class Share(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def share(self):
        """Clicks 复制链接; returns the address shown, or None and the note."""
        b = self.browser
        b.driver.find_element("id", "share").click()
        b.wait(lambda: b.js("return document.getElementById('notes').textContent"), "a word on the link")
        if b.js("return document.getElementById('share-url').hidden"):
            return None, b.js("return document.getElementById('notes').textContent")
        return b.js("return document.getElementById('share-url').value"), None

    def test_a_shared_link_runs_the_same_order_file(self):
        b = self.browser
        with open(os.path.join(browser.SOURCE, "demo", "sales.txt")) as f:
            demo = f.read()
        cases = {"the demo": (demo, "waiting-key"),
                 "999 orders": (file_mode.generated(7, 999, 4000), "waiting-key"),
                 "a refused file": ("1 0 2 5 10 12\n", "refused")}
        for name, (sales, end) in cases.items():
            with self.subTest(name):
                out, err, _ = file_mode.batch(sales)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
                self.assertEqual(b.wait_state("waiting-key", "refused"), end)
                first = b.report()
                b.js("document.getElementById('speed').value = '8'")
                link, _ = self.share()
                self.assertTrue(link.startswith(b.server.url("index.html#orders=")), link)
                self.assertTrue(link.endswith("&speed=8"), link)
                if end == "waiting-key":
                    b.press_key()
                b.go(link)
                self.assertEqual(b.js("return document.getElementById('speed').value"), "8")
                if end == "waiting-key":
                    # The rest at no waits, once the program runs to take the speed.
                    b.wait(lambda: "时间：" in b.report(), "the first report")
                    b.js("document.getElementById('speed').value = '0';"
                         "document.getElementById('speed').dispatchEvent(new Event('change'))")
                self.assertEqual(b.wait_state("waiting-key", "refused"), end)
                self.assertEqual(b.report(), first)
                self.assertEqual(b.report().encode(),
                                 out + browser.PROMPT.encode() if end == "waiting-key" else err)
                if end == "waiting-key":
                    b.press_key()

    def test_a_scenario_too_large_for_a_link_says_so(self):
        b = self.browser
        rng = random.Random(3)
        junk = "".join(rng.choice("0123456789 \n\t-") for _ in range(120000))
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", junk))
        self.assertEqual(b.wait_state("refused", "waiting-key"), "refused")
        link, note = self.share()
        self.assertIsNone(link)
        self.assertIn("太大", note)
        self.assertIn("32768", note)

    def test_a_broken_link_is_refused_with_a_message(self):
        b = self.browser
        cut = deflated(b"1 0 2 4 10 12\n" * 50)
        for name, value in {"not base64url": "ab$cd", "not deflate": "____",
                            "no data": "", "an empty stream": deflated(b""),
                            "a stream cut short": cut[:len(cut) // 2]}.items():
            with self.subTest(name):
                # A fresh document for each address: the page left by the
                # test before, given a new hash only, stays that idle page
                # until it reloads.
                b.driver.get("about:blank")
                b.go(b.server.url("index.html#orders=" + value + "&speed=0"))
                self.assertEqual(b.wait_state("refused", "running", "idle"), "refused")
                self.assertIn("链接里的订单文件无法解开", b.report())
                self.assertNotIn("时间：", b.report(), "nothing ran")
                self.assertFalse(b.js("return document.getElementById('again').hidden"))

    def test_the_page_loads_the_link_the_address_names(self):
        # A hash changed by hand, back and forward, and a second link pasted
        # into the same tab: each loads what the address names now.
        b = browser.Browser()  # a history of its own
        self.addCleanup(b.close)
        demo = lambda: b.js("return location.hash.startsWith('#orders=') && document.body.dataset.state")
        link = "#orders=%s&speed=0" % deflated(exports_demo())
        first_ticks = lambda: b.report().count("时间：")
        # From another document: the same page with only a new hash would be
        # the old document until its reload, idle as the wait below began.
        b.driver.get("about:blank")
        b.go(b.server.url("index.html#orders=!!"))
        self.assertEqual(b.wait_state("refused", "running", "idle"), "refused")
        b.js("location.hash = '#foo'")
        b.wait(lambda: b.state() == "idle" and b.report() == "", "the start screen for #foo")
        b.js("location.hash = arguments[0]", link)
        b.wait(lambda: demo() == "waiting-key", "the link's run")
        whole = b.report()
        b.js("history.back()")
        b.wait(lambda: b.js("return location.hash") == "#foo" and b.state() == "idle", "back to #foo")
        b.js("history.forward()")
        b.wait(lambda: demo() == "waiting-key", "forward to the link's run")
        self.assertEqual(b.report(), whole)
        other = "#orders=%s&speed=0" % deflated(b"1 0 2 4 10 12\n")
        b.driver.get(b.server.url("index.html" + other))
        b.wait(lambda: demo() == "waiting-key" and first_ticks() < 20, "the second link's run")
        self.assertEqual(b.report().encode(), file_mode.batch("1 0 2 4 10 12\n")[0] + browser.PROMPT.encode())

    def test_a_link_is_bounded_before_it_is_read(self):
        # An address longer than any the page makes is not read at all; one
        # within it inflates a piece at a time and stops past the cap (here
        # lowered, as no link within the length can inflate past the page's).
        spaces = deflated(b" " * (1 << 28))  # 256 MiB: some 348,000 characters
        # (link, caps, refused, how much of the deflated bytes is read: all, some, none)
        cases = ((spaces, {}, "这个链接太大", "none"),
                 (deflated(b" " * (1 << 24)), {"inflated": 1 << 20}, "这个链接太大", "some"),
                 (deflated(b" " * (1 << 20)), {"inflated": 1 << 20}, None, "all"))
        for value, caps, refused, read in cases:
            with self.subTest(length=len(value), caps=caps), browser.Browser() as b:
                b.add_init_script("window.takeawayTestCaps = %s;" % json.dumps(caps))
                # The deflated bytes the page hands to the library.
                b.add_init_script("""
                    window.inflatedIn = 0;
                    let lib;
                    Object.defineProperty(window, 'fflate', {
                      configurable: true,
                      get: () => lib,
                      set: (v) => {
                        lib = v;
                        const push = v.Inflate.prototype.push;
                        v.Inflate.prototype.push = function(data, last) {
                          inflatedIn += data.length;
                          return push.call(this, data, last);
                        };
                      },
                    });""")
                b.open("#orders=%s&speed=1" % value)
                self.assertEqual(b.wait_state("refused", "running"), "refused" if refused else "running")
                given = len(base64.urlsafe_b64decode(value + "=" * (-len(value) % 4)))
                self.assertEqual(b.js("return inflatedIn"),
                                 {"none": 0, "all": given}.get(read, b.js("return inflatedIn")))
                if read == "some":
                    self.assertLess(b.js("return inflatedIn"), given / 2, "stopped at the cap")
                if refused:
                    self.assertIn(refused, b.report())
                    self.assertNotIn("时间：", b.report(), "nothing ran")
                else:
                    b.wait(lambda: "时间：0\n" in b.report(), "the first tick of the book of spaces")


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
