#!/usr/bin/python3
"""The lesson in one file: takeaway.html opened straight from the disk
(file:, no server), a copy alone in a folder of its own, so that whatever it
would load from beside itself is not there. Its demo, a chosen file, a
refused one, mouse mode, the exports, a shared link and the gallery (a
scenario run from its button, with its notes), each held against the
desktop programs as the served page's tests hold it; and nothing it does
asks for anything outside the file.

And the build of that file (tools/single_file.py) on a small site of its
own: what is inlined cannot end its element early, and a missing input
stops the build, naming it.
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from selenium.webdriver.common.action_chains import ActionChains

import browser
import experiment
import exports
import file_mode
import gallery
import signs

# Every address the page asks for, from its first script on.
WATCH_LOADS = """
window.takeawayAsked = [];
(() => {
  const note = (what) => takeawayAsked.push(String(what && what.url !== undefined ? what.url : what));
  const fetchOf = window.fetch;
  window.fetch = function(what, ...rest) {
    note(what);
    return fetchOf.call(this, what, ...rest);
  };
  const open = XMLHttpRequest.prototype.open;
  XMLHttpRequest.prototype.open = function(method, url, ...rest) {
    note(url);
    return open.call(this, method, url, ...rest);
  };
  const WorkerOf = window.Worker;
  window.Worker = function(url, options) {
    note(url);
    return new WorkerOf(url, options);
  };
})();
"""
# What the page asked for, and what the engine loaded, but the file's own
# data: and blob: addresses.
ASKED_OUTSIDE = """
const inside = (u) => u.startsWith('data:') || u.startsWith('blob:');
return takeawayAsked.concat(performance.getEntriesByType('resource').map((e) => e.name))
    .filter((u) => !inside(u));
"""


def page():
    return os.path.join(browser.SITE, "takeaway.html")


def source(*path):
    with open(os.path.join(browser.SOURCE, *path)) as f:
        return f.read()


class SingleFile(browser.OneBrowser):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.add_init_script(WATCH_LOADS)
        cls.browser.add_init_script(experiment.KEEP_SAVED)

    def open(self, query=""):
        b = self.browser
        self.address = b.open_file(page(), query)
        return b.wait_state("idle", "running", "waiting-key", "refused")

    def batch_language(self):
        """The locale takeaway-batch speaks the page's language in."""
        return "zh_CN.UTF-8" if self.browser.js("return document.documentElement.lang") == "zh" \
            else "en_US.UTF-8"

    def asked_nothing_outside(self):
        self.assertEqual(self.browser.js(ASKED_OUTSIDE), [], "the file asked for these")

    def save(self, button, name):
        """Clicks the button; returns the bytes of the file it saved, by that name."""
        saved, data = experiment.saved(self.browser, button)
        self.assertEqual(saved, name)
        return data

    def run_to_prompt(self, start):
        """Clicks START at no waits; returns the report at the prompt."""
        b = self.browser
        b.js("document.getElementById('speed').value = '0'")
        b.driver.find_element("css selector", start).click()
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        return b.report()

    def test_the_demo_from_the_start_screen_is_the_desktops(self):
        b = self.browser
        self.assertEqual(self.open(), "idle")
        shown = b.js("const e = document.getElementById('served'), r = e.getBoundingClientRect();"
                     "return getComputedStyle(e).display !== 'none' && r.height > 0")
        self.assertFalse(shown, "no word on serving the page")
        self.assertEqual(b.js("return ['demo', 'open', 'mouse']"
                              ".filter(id => document.getElementById(id).disabled)"), [])
        out, _, _ = file_mode.batch(source("demo", "sales.txt"))
        self.assertEqual(self.run_to_prompt("#demo").encode(), out + browser.PROMPT.encode())
        b.press_key()
        b.wait_state("ended")
        self.asked_nothing_outside()

    def test_a_chosen_file_runs_and_a_bad_one_is_refused(self):
        b = self.browser
        for name, sales in {"good.txt": file_mode.WORKED_EXAMPLE,
                            "bad column.txt": "1 0 2 5 10 12\n"}.items():
            with self.subTest(name), tempfile.TemporaryDirectory() as d:
                self.assertEqual(self.open("?speed=0"), "idle")
                out, err, status = file_mode.batch(sales, name, self.batch_language())
                chosen = os.path.join(d, name)
                with open(chosen, "w") as f:
                    f.write(sales)
                b.driver.find_element("id", "file").send_keys(chosen)
                end = b.wait_state("waiting-key", "refused")
                if status == 0:
                    self.assertEqual(end, "waiting-key")
                    self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
                else:
                    self.assertEqual(end, "refused")
                    self.assertEqual(b.report().encode(), err)
                self.asked_nothing_outside()

    def test_mouse_mode_takes_a_drag(self):
        b = self.browser
        self.open("?mode=mouse&speed=4")
        b.wait(lambda: b.js("return document.title") != "外卖 takeaway", "the window")
        left, top = b.js("const r = document.getElementById('screen').getBoundingClientRect();"
                         "return [r.left, r.top];")
        press, release, cells = exports.DRAGS[0]
        actions = ActionChains(b.driver).w3c_actions
        actions.pointer_action.move_to_location(left + press[0], top + press[1])
        actions.pointer_action.pointer_down()
        actions.pointer_action.move_to_location(left + release[0], top + release[1])
        actions.pointer_action.pointer_up()
        actions.perform()
        b.wait(lambda: "mouse up: %d, %d\n" % release in b.report(), "the release's line")
        # The order is placed: the book holds it once its tick is reported.
        b.wait(lambda: "接单数：1\n" in b.report(), "the order taken")
        self.asked_nothing_outside()

    def test_the_exports_are_the_batch_runners_bytes(self):
        b = self.browser
        self.open("?speed=0")
        out, stats = exports.batch_stats(source("demo", "sales.txt"))
        self.run_to_prompt("#demo")
        self.assertEqual(self.save("export-stats", "takeaway-stats.csv"), stats)
        self.assertEqual(self.save("export-order-times", "takeaway-order-times.csv"),
                         file_mode.batch_file(source("demo", "sales.txt"), "--order-times"))
        b.press_key()
        b.wait_state("ended")
        self.assertEqual(self.save("export-report", "takeaway-report.txt"),
                         out + browser.PROMPT.encode() + b"\n")
        self.asked_nothing_outside()

    def test_the_load_experiment_runs_in_the_files_own_worker(self):
        b = self.browser
        self.open()
        b.driver.find_element("id", "start-experiment").click()
        for field, value in (("sweep-from", "0.5"), ("sweep-to", "0.55"), ("sweep-seeds", "2")):
            b.js("document.getElementById(arguments[0]).value = arguments[1]", field, value)
        b.driver.find_element("id", "sweep-run").click()
        drawn = lambda: b.js("return document.getElementById('experiment').dataset.state")
        b.wait(lambda: drawn() in ("drawn", "failed"), "the sweep drawn")
        self.assertEqual(drawn(), "drawn", b.js(
            "return document.getElementById('experiment-message').textContent"))
        self.assertEqual(self.save("sweep-save", "takeaway-sweep.csv"),
                         experiment.batch("--sweep", "--loads", "0.5..0.55", "--seeds", "2"))
        self.asked_nothing_outside()

    def test_the_gallery_runs_a_scenario_from_the_file(self):
        b = self.browser
        self.assertEqual(self.open(), "idle")
        names = b.js("return [...document.querySelectorAll('#gallery button')].map(e => e.dataset.scenario)")
        self.assertEqual(names, [s["name"] for s in json.loads(source("scenarios", "index.json"))["scenarios"]])
        out, _, _ = file_mode.batch(source("scenarios", "fines.txt"))
        self.assertEqual(self.run_to_prompt("#gallery button[data-scenario='fines']").encode(),
                         out + browser.PROMPT.encode())
        self.assertTrue(b.js("return !document.getElementById('scenario-notes').hidden"), "its notes")
        b.press_key()
        b.wait_state("ended")
        # A bookmark's jump: a fresh run of the file's own bytes, paused at its tick.
        mark = b.driver.find_element("css selector", "#scenario-notes button[data-tick]")
        tick = int(mark.get_attribute("data-tick"))
        mark.click()
        b.wait(lambda: signs.paused(b) and signs.reports(b) == tick + 1, "the jump to %d" % tick)
        self.assertEqual(b.report().encode(), gallery.to_the_end_of(out, tick))
        self.asked_nothing_outside()

    def test_a_shared_link_is_the_files_own_address_and_runs_the_same(self):
        b = self.browser
        self.open("?speed=0")
        first = self.run_to_prompt("#demo")
        b.driver.find_element("id", "share").click()
        link = b.wait(lambda: b.js("return document.getElementById('share-url').value"), "the link")
        self.assertTrue(link.startswith(self.address + "#orders="), link)
        b.press_key()
        b.go(link.split("&speed=")[0] + "&speed=0")
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        self.assertEqual(b.report(), first)
        b.press_key()


class Build(unittest.TestCase):
    """tools/single_file.py on a site of a few files."""

    SITE = {
        "index.html": '<!DOCTYPE html>\n<html><head><meta charset="utf-8">\n'
                      '<link rel="icon" type="image/png" href="icon.png">\n'
                      '<link rel="stylesheet" href="style.css"></head>\n'
                      '<body><p id="said"></p><a href="LICENSE.txt">licence</a>\n'
                      '<script src="shared.js"></script>\n<script src="said.js"></script>\n'
                      '<script type="module" src="main.js"></script>\n</body></html>\n',
        "style.css": '#said::after { content: "</style><style>body { display: none }"; }\n',
        "shared.js": 'var TAKEAWAY_SHARED = {"pictures": ["a.vzk"]};\n',
        "said.js": "window.said = ['</script><script>window.broken = 1</script>', '<!--<script>'];\n",
        "main.js": "import {words} from './words.js';\nwindow.bundled = words;\n",
        "words.js": "export const words = '</SCRIPT>' + `<!-- ${1} -->`;\n",
        "icon.png": "not a picture, but bytes",
        "LICENSE.txt": "the licence\n",
        "a.vzk": "a picture's bytes",
        "takeaway.wasm": "\0asm",
        "takeaway-batch.wasm": "\0asm, the batch's",
        "takeaway-batch.js": "var createTakeawayBatch = 1;",
        "experiment-worker.js": "onmessage = () => postMessage(createTakeawayBatch);",
        "sales.txt": "1 0 2 4 10 12\n",
        "scenarios/index.json": '{"scenarios": [{"name": "one"}]}',
        "scenarios/one.txt": "1 0 2 4 10 12\n",
    }

    def setUp(self):
        self.site = tempfile.mkdtemp(prefix="takeaway-site-")
        os.mkdir(os.path.join(self.site, "scenarios"))
        for name, text in self.SITE.items():
            with open(os.path.join(self.site, name), "w") as f:
                f.write(text)

    def tearDown(self):
        shutil.rmtree(self.site)

    def build(self):
        out = os.path.join(self.site, "takeaway.html")
        done = subprocess.run([sys.executable, os.path.join(browser.SOURCE, "tools", "single_file.py"),
                               self.site, out], capture_output=True, text=True, timeout=browser.TIMEOUT)
        return out, done

    def test_what_is_inlined_cannot_end_its_element(self):
        out, done = self.build()
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertIn("bytes", done.stdout, "the build says the file's size")
        with browser.Browser() as b:
            b.driver.get("file://" + out)
            b.wait(lambda: b.js("return window.bundled !== undefined"), "the bundled module")
            self.assertEqual(b.js("return [window.said, window.bundled, window.broken]"),
                             [["</script><script>window.broken = 1</script>", "<!--<script>"],
                              "</SCRIPT><!-- 1 -->", None])
            self.assertEqual(b.js("return getComputedStyle(document.getElementById('said'), "
                                  "'::after').content"), '"</style><style>body { display: none }"')
            embedded = b.js("return globalThis.TAKEAWAY_EMBEDDED")
            worker = self.SITE["takeaway-batch.js"] + "\n" + self.SITE["experiment-worker.js"]
            self.assertEqual({k: base64.b64decode(v).decode() for k, v in embedded.items()},
                             dict({k: self.SITE[k] for k in (
                                 "a.vzk", "takeaway.wasm", "sales.txt", "takeaway-batch.wasm",
                                 "scenarios/index.json", "scenarios/one.txt")},
                                 **{"experiment-worker.js": worker}))
            licence = b.js("return document.querySelector('a[download=\"LICENSE.txt\"]').href")
            self.assertEqual(base64.b64decode(licence.split(",", 1)[1]).decode(), "the licence\n")

    def test_a_missing_input_stops_the_build_naming_it(self):
        for name in ("a.vzk", "scenarios/one.txt", "takeaway.wasm", "takeaway-batch.js", "words.js",
                     "style.css"):
            with self.subTest(name):
                self.tearDown()
                self.setUp()
                os.remove(os.path.join(self.site, name))
                out, done = self.build()
                self.assertNotEqual(done.returncode, 0)
                self.assertIn(os.path.basename(name), done.stderr)
                self.assertFalse(os.path.exists(out), "no file made")
        # Nor does it make one that would load a file it has not inlined.
        for css, named in (('body { background: url("paper.png") }', 'url("paper.png")'),
                           ('@import "more.css";', "@import")):
            with self.subTest(css):
                with open(os.path.join(self.site, "style.css"), "w") as f:
                    f.write(css)
                out, done = self.build()
                self.assertNotEqual(done.returncode, 0)
                self.assertIn("style.css", done.stderr)
                self.assertIn(named, done.stderr)


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
