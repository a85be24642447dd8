#!/usr/bin/python3
"""File mode in the page: what the report panel holds, what the canvas shows
at the prompt, the chart, refused files, and a second run after 再来一次.

The page is opened as the README's contract says, index.html?orders=URL&speed=N,
and every expectation comes from the desktop build: takeaway-batch's output
for the report, the desktop window's last frame (held under Xvfb) for the
canvas.
"""

import base64
import json
import os
import random
import subprocess
import tempfile
import unittest

from selenium.webdriver.support.ui import Select

import browser

WORKED_EXAMPLE = "1 0 2 4 10 12\n"
PANEL_TEXT = (760, 160, 200, 400)  # the status panel's text box, drawn by each platform's fonts


def generated(seed, orders, span):
    """An order file of random houses, times rising over about span ticks."""
    rng = random.Random(seed)
    times = sorted(rng.randrange(span) for _ in range(orders))
    house = lambda: 2 * rng.randrange(9)
    return "".join("%d %d %d %d %d %d\n" % (k + 1, t, house(), house(), house(), house())
                   for k, t in enumerate(times))


def batch(sales, name=None, language="zh_CN.UTF-8"):
    """takeaway-batch's standard output (bytes), standard error and status for
    an order file: sales.txt found by itself, or NAME given as ORDERS; its
    messages in language (a locale's name), Chinese as the page's by default."""
    env = dict(os.environ, LC_CTYPE="C.UTF-8", LC_MESSAGES=language)
    env.pop("LC_ALL", None)
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, name or "sales.txt"), "w") as f:
            f.write(sales)
        done = subprocess.run([os.path.join(browser.BUILD, "takeaway-batch")]
                              + (["--", name] if name else []), cwd=d,
                              env=env, capture_output=True, timeout=browser.TIMEOUT)
    return done.stdout, done.stderr, done.returncode


def batch_file(sales, option):
    """The file takeaway-batch OPTION FILE writes for an order file (bytes)."""
    with tempfile.TemporaryDirectory() as d:
        with open(os.path.join(d, "sales.txt"), "w") as f:
            f.write(sales)
        subprocess.run([os.path.join(browser.BUILD, "takeaway-batch"), option, "out.csv"],
                       cwd=d, env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True,
                       timeout=browser.TIMEOUT, check=True)
        with open(os.path.join(d, "out.csv"), "rb") as f:
            return f.read()


def batch_stats(sales):
    """The statistics file takeaway-batch --stats writes for an order file."""
    return batch_file(sales, "--stats")


# Every takeaway-tick event's detail, kept from the page's first script on.
WATCH_TICKS = ("window.takeawayTicks = [];"
               "addEventListener('takeaway-tick', (e) => takeawayTicks.push(e.detail));")
# The page's fetches and compilations of the program, and its newest instance.
WATCH_PROGRAM = """
(() => {
  window.takeawayLoads = {fetched: 0, compiled: 0};
  const wasm = (x) => String(x && x.url !== undefined ? x.url : x).endsWith('takeaway.wasm');
  const fetchOf = window.fetch;
  window.fetch = function(what, ...rest) {
    if (wasm(what))
      takeawayLoads.fetched++;
    return fetchOf.call(this, what, ...rest);
  };
  for (const name of ['compile', 'compileStreaming', 'instantiateStreaming'])
    if (WebAssembly[name]) {
      const f = WebAssembly[name];
      WebAssembly[name] = function(...args) {
        takeawayLoads.compiled++;
        return f.apply(this, args);
      };
    }
  const instantiate = WebAssembly.instantiate;
  WebAssembly.instantiate = function(what, ...rest) {
    if (!(what instanceof WebAssembly.Module))
      takeawayLoads.compiled++;
    return instantiate.call(this, what, ...rest);
  };
  let made;
  Object.defineProperty(window, 'createTakeaway', {
    configurable: true,
    get: () => made,
    set: (f) => {
      made = (...args) => f(...args).then((p) => window.takeawayProgram = p);
    },
  });
})();
"""


def desktop_last_frame(sales, ticks):
    """The desktop window at the prompt: the last frame of the last tick."""
    import harness
    harness.BUILD, harness.SOURCE = browser.BUILD, browser.SOURCE
    last = harness.frame_number(ticks - 1, 1, 119)
    with harness.Session(sales=sales, hold=[last]) as s:
        s.wait_held(last)
        shot = s.screenshot()
        s.resume()
        s.wait_exit()
    return shot


def outside(box, x, y):
    bx, by, bw, bh = box
    return not (bx <= x < bx + bw and by <= y < by + bh)


class FileMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Browser()
        cls.browser.add_init_script(WATCH_TICKS)
        cls.browser.add_init_script(WATCH_PROGRAM)

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def run_file(self, sales, speed="0"):
        """Runs an order file to the prompt; returns the report there."""
        b = self.browser
        b.open("?orders=%s&speed=%s" % (b.server.put("sales.txt", sales), speed))
        self.assertEqual(b.wait_state("waiting-key", "refused", "ended"), "waiting-key")
        return b.report()

    def test_report_is_the_batch_runners_output_then_the_prompt(self):
        files = {"worked example": WORKED_EXAMPLE,
                 "a hire": generated(2, 40, 120),
                 "fines, then bankrupt": generated(1, 30, 60),
                 "317 ticks": generated(1, 80, 300)}
        for name, sales in files.items():
            with self.subTest(name):
                out, _, status = batch(sales)
                self.assertEqual(status, 0)
                report = self.run_file(sales)
                self.assertEqual(report.encode(), out + browser.PROMPT.encode())
                self.assertEqual(self.browser.messages(), "", "no warnings")
                if name == "317 ticks":
                    # Long enough for the panel's text to go on in a second block.
                    self.assertGreater(self.browser.js(
                        "return document.querySelectorAll('#report .chunk').length"), 1)
                # The chart's last point is the last tick's values.
                last = out.decode().split("时间：")[-1].split("\n")
                money = int(last[1].split("：")[1])
                point = self.browser.js(
                    "const d = takeawayChart.data; return d.map(s => s[s.length - 1])")
                self.assertEqual(point[0], int(last[0]))
                self.assertEqual(point[1], money)
                self.browser.press_key()
                self.assertEqual(self.browser.wait_state("ended"), "ended")
                self.assertEqual(self.browser.report().encode(),
                                 out + browser.PROMPT.encode() + b"\n")

    def test_tick_events_and_the_chart_are_the_batch_runners_statistics(self):
        files = {"worked example": (WORKED_EXAMPLE, 0),
                 "a hire and fines, then bankrupt": (generated(1, 30, 60), 1),
                 "licence revoked": ("1 5 2 4 10 12\n2 3 2 4 10 12\n", 2)}
        b = self.browser
        for name, (sales, end) in files.items():
            with self.subTest(name):
                stats = batch_stats(sales)
                self.run_file(sales)
                ticks = b.js("return takeawayTicks")
                header, *rows = stats.decode().splitlines(keepends=True)
                self.assertEqual(len(ticks), len(rows))
                self.assertEqual(ticks[0]["csv_header"] + "".join(t["csv_row"] for t in ticks),
                                 stats.decode())
                last_order = sales.splitlines()[-1].split()
                for t, row in zip(ticks, rows):
                    self.assertEqual(t["csv_header"], header)
                    self.assertEqual(t["csv_row"], row)
                    cells = row.rstrip("\n").split(",")
                    self.assertEqual([t[k] for k in ("time", "money", "accepted", "completed",
                                                     "fined", "riders")],
                                     [int(c) for c in cells[:6]])
                    self.assertEqual(t["delivered"], [int(i) for i in cells[6].split()])
                    self.assertEqual(t["fined_ids"], [int(i) for i in cells[7].split()])
                    self.assertEqual(t["ended"], t is ticks[-1])
                    self.assertEqual(t["exits"], end if t is ticks[-1] else 0)
                    self.assertEqual((t["orders_total"], t["last_time"]),
                                     (int(last_order[0]), int(last_order[1])))
                # The chart draws the ticks' time, money, accepted, completed and fined.
                columns = [[int(r.split(",")[i]) for r in rows] for i in range(5)]
                b.wait(lambda: b.js("return takeawayChart.data[0].length") == len(rows),
                       "the chart's last tick")
                self.assertEqual(b.js("return takeawayChart.data"), columns)
                b.press_key()
                b.wait_state("ended")

    def test_canvas_at_the_prompt_is_the_desktop_windows_last_frame(self):
        for name, sales in {"worked example": WORKED_EXAMPLE,
                            "bankrupt": generated(1, 30, 60)}.items():
            with self.subTest(name):
                out, _, _ = batch(sales)
                ticks = out.count("时间：".encode())
                want = desktop_last_frame(sales, ticks)
                self.run_file(sales)
                got = self.browser.canvas()
                self.assertEqual((got.width, got.height), (want.width, want.height))
                wrong = [p for p in got.differences(want) if outside(PANEL_TEXT, *p)]
                self.assertEqual(wrong[:10], [], "%d pixels differ outside the panel text"
                                 % len(wrong))
                self.browser.press_key()

    def test_frames_after_the_programs_memory_grows_are_still_its_own(self):
        # The canvas is put from a view of the program's memory, which a
        # growth of that memory replaces.
        sales = generated(1, 30, 60)
        out, _, _ = batch(sales)
        want = desktop_last_frame(sales, out.count("时间：".encode()))
        b = self.browser
        b.open("?orders=%s&speed=1" % b.server.put("sales.txt", sales))
        b.wait(lambda: b.report().count("时间：") >= 1, "the first report")
        grown = b.js("const p = takeawayProgram, before = p.HEAP8.buffer.byteLength;"
                     "p._malloc(64 << 20); return p.HEAP8.buffer.byteLength - before;")
        self.assertGreater(grown, 0)
        Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
        wrong = [p for p in b.canvas().differences(want) if outside(PANEL_TEXT, *p)]
        self.assertEqual(wrong[:10], [], "%d pixels differ outside the panel text" % len(wrong))
        b.press_key()

    def test_the_panel_follows_the_newest_line_until_the_reader_scrolls_up(self):
        b = self.browser
        sales = generated(3, 200, 900)
        gap = ("const r = document.getElementById('report');"
               "return r.scrollHeight - r.scrollTop - r.clientHeight;")
        for reader in (False, True):
            with self.subTest(reader_scrolls_up=reader):
                b.open("?orders=%s&speed=1" % b.server.put("sales.txt", sales))
                b.wait(lambda: b.report().count("时间：") >= 1, "the first report")
                if reader:
                    # In the middle of a run at no waits, between a tick and
                    # the frame that shows its text.
                    b.js("addEventListener('takeaway-tick', function up(e) {"
                         "  if (e.detail.time < 100) return;"
                         "  removeEventListener('takeaway-tick', up);"
                         "  document.getElementById('report').scrollTop = 0;"
                         "});")
                Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
                self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
                b.js("return new Promise((done) => requestAnimationFrame(() => "
                     "requestAnimationFrame(done)))")
                if reader:
                    self.assertEqual(b.js("return document.getElementById('report').scrollTop"), 0)
                    self.assertGreater(b.js(gap), 1000)
                else:
                    self.assertLess(b.js(gap), 4)
                b.press_key()

    def test_every_run_of_a_page_shares_one_compilation_of_the_program(self):
        b = self.browser
        b.open()
        b.wait_state("idle")
        # Asked for as the page loads, before any choice.
        # At least once, so that a second compilation fails the count below
        # (which shows both counts) rather than this wait.
        b.wait(lambda: b.js("return takeawayLoads.compiled") >= 1, "the program compiled")
        self.assertEqual(b.js("return takeawayLoads"), {"fetched": 1, "compiled": 1})
        for run in range(2):
            b.js("const s = document.getElementById('speed'); s.value = '0';")
            b.driver.find_element("id", "demo").click()
            self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
            b.press_key()
            b.wait_state("ended")
            b.driver.find_element("id", "again").click()
            b.wait_state("idle")
        self.assertEqual(b.js("return takeawayLoads"), {"fetched": 1, "compiled": 1})

    def test_canvas_is_shown_at_one_to_one_beside_the_report(self):
        b = self.browser
        b.open()
        b.wait_state("idle")
        canvas, report = (b.js("const r = document.getElementById(arguments[0])"
                               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height];",
                               name) for name in ("screen", "report"))
        self.assertEqual(canvas[2:], [browser.shared()["width"], browser.shared()["height"]])
        self.assertGreaterEqual(report[0], canvas[0] + canvas[2], "beside it")

    def test_refused_file_shows_the_desktops_message_and_nothing_runs(self):
        b = self.browser
        for name, sales in {"bad column": "1 0 2 5 10 12\n",
                            "not a number": "1 0 2 4 10 x\n",
                            "wrong id": "1 0 2 4 10 12\n3 1 2 4 6 6\n"}.items():
            with self.subTest(name):
                _, err, status = batch(sales)
                self.assertEqual(status, 1)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
                self.assertEqual(b.wait_state("refused", "waiting-key", "ended"), "refused")
                self.assertEqual(b.report().encode(), err)
                self.assertIn("sales.txt", b.report())
                self.assertEqual(b.messages(), "")
                self.assertFalse(b.js("return document.getElementById('again').hidden"))

    def test_an_english_page_gets_the_programs_refusal_in_english(self):
        sales = "1 0 2 5 10 12\n"
        _, err, _ = batch(sales, language="en_US.UTF-8")
        self.assertTrue(err.startswith(b"sales.txt line 1: "), err)
        with browser.Browser(language="en-US") as b:
            b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
            self.assertEqual(b.wait_state("refused", "waiting-key", "ended"), "refused")
            self.assertEqual(b.report().encode(), err)

    def test_a_chosen_or_dropped_file_is_named_by_its_own_name(self):
        b = self.browser
        wrong = "1 0 2 4 10 12\n2 0 3 3 3 3\n"
        # A name a shell would need quoting for, one that starts like an
        # option, the name of one of the program's pictures, and the names
        # of the folders an instance has of its own.
        for name in ("monday orders.txt", "-x.txt", "House2.vzk", "tmp", "dev", "home", "proc"):
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                _, err, _ = batch(wrong, name)
                chosen = os.path.join(d, name)
                with open(chosen, "w") as f:
                    f.write(wrong)
                b.open()
                self.assertEqual(b.wait_state("idle"), "idle")
                b.driver.find_element("id", "file").send_keys(chosen)
                self.assertEqual(b.wait_state("refused", "waiting-key"), "refused")
                self.assertEqual(b.report().encode(), err)
        # A file dropped on the start screen, as the browser hands it to the
        # page, or as a script makes it: with a name no file can have too.
        out, _, _ = batch(WORKED_EXAMPLE)
        for name, sales in (("dropped.txt", WORKED_EXAMPLE), ("dropped.txt", wrong), ("tmp", wrong),
                            (".", wrong), ("..", WORKED_EXAMPLE), ("..", wrong)):
            with self.subTest(dropped=name, sales=sales):
                want = (out + browser.PROMPT.encode() if sales == WORKED_EXAMPLE
                        else batch(wrong, "x.txt")[1].replace(b"x.txt", name.encode()))
                b.open("?speed=0")
                b.wait_state("idle")
                b.js("""const t = new DataTransfer();
                        t.items.add(new File([arguments[0]], arguments[1], {type: 'text/plain'}));
                        for (const kind of ['dragover', 'drop'])
                          document.getElementById('start').dispatchEvent(
                              new DragEvent(kind, {dataTransfer: t, bubbles: true, cancelable: true}));""",
                     sales, name)
                b.wait_state("waiting-key", "refused")
                self.assertEqual(b.report().encode(), want)

    def test_a_start_that_fails_is_refused_with_a_message(self):
        # The instance's file system refuses the order file while the program
        # starts: the page says so and offers 再来一次, never a run of nothing.
        with browser.Browser() as b:
            b.add_init_script("""
                let make;
                Object.defineProperty(window, 'createTakeaway', {
                  configurable: true,
                  get: () => (o) => {
                    const start = o.preRun[0];
                    o.preRun[0] = (m) => {
                      m.FS.writeFile = () => { throw new Error('the disk is full'); };
                      start(m);
                    };
                    return make(o);
                  },
                  set: (f) => { make = f; },
                });""")
            b.open("?orders=sales.txt&speed=0")
            self.assertEqual(b.wait_state("refused", "waiting-key", timeout=20), "refused")
            self.assertIn("the disk is full", b.report())
            self.assertFalse(b.js("return document.getElementById('again').hidden"))

    def test_warnings_stay_out_of_the_report(self):
        b = self.browser
        out, _, _ = batch(WORKED_EXAMPLE)
        b.open("?orders=%s&speed=fast" % b.server.put("sales.txt", WORKED_EXAMPLE))
        b.wait(lambda: "TAKEAWAY_SPEED" in b.messages(), "the warning about the speed")
        self.assertIn("“fast”", b.messages())
        # The real pace, kept: the rest of the run at no waits, from the page.
        Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        b.press_key()

    def test_failed_fetch_names_the_address_and_the_status(self):
        b = self.browser
        b.open("?orders=extra/missing.txt&speed=0")
        self.assertEqual(b.wait_state("refused", "running", "waiting-key"), "refused")
        self.assertIn("extra/missing.txt", b.report())
        self.assertIn("404", b.report())

    def test_orders_come_from_the_pages_origin_only(self):
        b = self.browser
        srv = b.server
        real = srv.put("sales.txt", WORKED_EXAMPLE)
        cases = {
            "302 to another origin": srv.redirect("sales.txt", 302, srv.other_origin(real)),
            "307 to another origin": srv.redirect("sales.txt", 307, srv.other_origin(real)),
            "301 on the same origin": srv.redirect("sales.txt", 301, "/" + real),
            "another origin named directly": srv.other_origin(real),
        }
        for name, url in cases.items():
            with self.subTest(name):
                del srv.requests[:]
                b.open("?orders=%s&speed=0" % url)
                self.assertEqual(b.wait_state("refused", "running", "waiting-key"), "refused")
                self.assertIn(url, b.report())
                self.assertNotIn("时间：", b.report(), "nothing ran")
                self.assertNotIn("/" + real, srv.requests, "the redirect is not followed")

    def test_again_goes_back_to_the_start_screen_and_runs_afresh(self):
        b = self.browser
        out, _, _ = batch(WORKED_EXAMPLE)
        self.run_file(WORKED_EXAMPLE)
        b.press_key()
        b.wait_state("ended")
        b.driver.find_element("id", "again").click()
        self.assertEqual(b.wait_state("idle"), "idle")
        self.assertEqual(b.report(), "")
        # The demo from the start screen, at the fastest pace: a fresh
        # instance, so its report starts again at tick 0.
        b.js("const s = document.getElementById('speed'); s.value = '0';")
        b.driver.find_element("id", "demo").click()
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
        with open(os.path.join(browser.SOURCE, "demo", "sales.txt")) as f:
            demo, _, _ = batch(f.read())
        self.assertEqual(b.report().encode(), demo + browser.PROMPT.encode())
        b.press_key()


class Embedded(unittest.TestCase):
    def test_files_built_into_the_page_are_read_before_any_fetch(self):
        # A page with its files built in (TAKEAWAY_EMBEDDED, as a page in
        # one file has them): the order file, the pictures and the program
        # come from there, and none of them is asked of the server. The order
        # file's name is one the server does not have.
        files = {"orders.txt": WORKED_EXAMPLE.encode()}
        for name in browser.shared()["pictures"] + ["takeaway.wasm"]:
            with open(os.path.join(browser.SITE, name), "rb") as f:
                files[name] = f.read()
        built = {name: base64.b64encode(data).decode() for name, data in files.items()}
        with browser.Browser() as b:
            b.add_init_script("window.TAKEAWAY_EMBEDDED = %s;" % json.dumps(built))
            del b.server.requests[:]  # a page opened before, in some engines
            b.open("?orders=orders.txt&speed=0")
            self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
            self.assertEqual(b.report().encode(), batch(WORKED_EXAMPLE)[0] + browser.PROMPT.encode())
            asked = {path.split("?")[0].lstrip("/") for path in b.server.requests}
            self.assertEqual(asked & set(files), set())
            self.assertFalse(b.js("return document.getElementById('served').hidden === false"))


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
