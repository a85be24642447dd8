#!/usr/bin/python3
"""The load experiment and the generator in the page (#experiment,
#generate), run by takeaway-batch's WebAssembly in a Web Worker: the saved
sweep is byte for byte the desktop's `takeaway-batch --sweep`, its charts are
drawn and labelled in the page's language, a generated file runs as the
desktop's runs it and is shared as any file, every field the batch cannot
take is refused by name and value, a failure of the worker is said, and a run
on the page goes on meanwhile.
"""

import base64
import os
import subprocess
import unittest
import zlib

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.keys import Keys

import browser
import file_mode

# Keeps every file the page saves (its name and its blob) instead of
# downloading it: the same in every engine.
KEEP_SAVED = """
window.takeawaySaved = [];
const click = HTMLAnchorElement.prototype.click;
HTMLAnchorElement.prototype.click = function() {
  if (!this.download || !this.href.startsWith('blob:'))
    return click.call(this);
  const name = this.download;
  fetch(this.href).then((r) => r.blob()).then((b) => takeawaySaved.push([name, b]));
};
"""

CHART_WORDS = {
    "zh": (["负载（单 / 时间单位）", "运行的比例（%）"], ["负载（单 / 时间单位）", "最后的钱"]),
    "en": (["Load (orders a tick)", "Share of runs (%)"], ["Load (orders a tick)", "Final money"]),
}
END_COLOURS = [(0x2a, 0x9a, 0x4a), (0xc2, 0x3b, 0x3b)]  # normal and bankrupt, as the chart draws them


def batch(*args, language="C.UTF-8"):
    """takeaway-batch's standard output (bytes) for these arguments."""
    return subprocess.run([os.path.join(browser.BUILD, "takeaway-batch")] + list(args),
                          env=dict(os.environ, LC_ALL=language), capture_output=True,
                          timeout=browser.TIMEOUT, check=True).stdout


def saved(b, button):
    """Clicks the button; returns (name, bytes) of the file it saved (KEEP_SAVED kept it)."""
    before = b.js("return takeawaySaved.length")
    b.driver.find_element("id", button).click()
    b.wait(lambda: b.js("return takeawaySaved.length") > before, "the saved file")
    name, data = b.driver.execute_async_script("""
        const done = arguments[arguments.length - 1], [name, blob] = takeawaySaved.at(-1);
        const r = new FileReader();
        r.onload = () => done([name, r.result.split(',')[1]]);
        r.readAsDataURL(blob);""")
    return name, base64.b64decode(data)


class Experiment(browser.OneBrowser):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.browser.add_init_script(KEEP_SAVED)

    def setUp(self):
        self.browser.open()
        self.browser.wait_state("idle")

    def language(self, lang):
        b = self.browser
        if b.js("return document.documentElement.lang") != lang:
            b.js("document.getElementById('lang').click()")
        self.assertEqual(b.js("return document.documentElement.lang"), lang)

    def open_experiment(self, button="start-experiment"):
        b = self.browser
        b.driver.find_element("id", button).click()
        b.wait(lambda: b.js("return !document.getElementById('experiment').hidden"), "#experiment")

    def fill(self, **fields):
        for name, value in fields.items():
            self.browser.js("document.getElementById(arguments[0]).value = arguments[1]",
                            name.replace("_", "-"), value)

    def panel_state(self):
        return self.browser.js("return document.getElementById('experiment').dataset.state")

    def sweep(self, **fields):
        """Runs a sweep from the form; returns the text of #sweep-progress."""
        b = self.browser
        self.fill(**fields)
        b.driver.find_element("id", "sweep-run").click()
        b.wait(lambda: self.panel_state() in ("drawn", "failed"), "the sweep drawn")
        self.assertEqual(self.panel_state(), "drawn", self.message())
        return b.js("return document.getElementById('sweep-progress').textContent")

    def message(self):
        return self.browser.js("return document.getElementById('experiment-message').textContent")

    def saved(self, button):
        return saved(self.browser, button)

    def test_the_saved_sweep_is_the_batchs_and_the_fields_start_at_its_defaults(self):
        b = self.browser
        self.open_experiment()
        self.language("zh")
        # The fields as they start: takeaway-batch --sweep's own defaults, 200 runs.
        self.assertEqual(self.sweep(), "200 次运行，用时 %s 秒" % self.sweep_seconds())
        self.assertEqual(self.saved("sweep-save"), ("takeaway-sweep.csv", batch("--sweep")))
        cases = [("0.10", "0.20", "3", 18), ("1", "1", "1", 1), ("0.5", "0.55", "2", 6)]
        for a, z, k, runs in cases:
            with self.subTest(loads=a + ".." + z, seeds=k):
                progress = self.sweep(sweep_from=a, sweep_to=z, sweep_seeds=k)
                self.assertTrue(progress.startswith("%d 次运行" % runs), progress)
                self.assertEqual(self.saved("sweep-save")[1],
                                 batch("--sweep", "--loads", a + ".." + z, "--seeds", k))

    def sweep_seconds(self):
        return self.browser.js("return document.getElementById('sweep-progress').textContent"
                               ".match(/用时 ([0-9.]+) 秒/)[1]")

    def test_the_charts_are_drawn_and_labelled_in_the_pages_language(self):
        b = self.browser
        self.open_experiment()
        self.sweep(sweep_from="0.02", sweep_to="0.60", sweep_seeds="4")
        # What they plot: the desktop's sweep, counted here.
        rows = [r.split(",") for r in batch("--sweep", "--loads", "0.02..0.60", "--seeds", "4")
                .decode().splitlines()[1:]]
        loads = sorted({float(r[0]) for r in rows})
        of = lambda load: [r for r in rows if float(r[0]) == load]
        share = lambda end: [100 * sum(r[2] == end for r in of(x)) / len(of(x)) for x in loads]
        money = lambda x: [int(r[4]) for r in of(x)]
        want = [[loads, share("normal"), share("bankrupt"), share("revoked")],
                [loads, [sum(money(x)) / len(money(x)) for x in loads],
                 [min(money(x)) for x in loads], [max(money(x)) for x in loads]]]
        got = b.js("return takeawaySweepCharts.map((c) => c.data)")
        self.assertEqual([[[round(v, 6) for v in s] for s in c] for c in got],
                         [[[round(v, 6) for v in s] for s in c] for c in want])
        self.assertIn(100, want[0][1], "a load where every run ends normally")
        self.assertIn(100, want[0][2], "and one where every run goes bankrupt")
        for lang in ("zh", "en", "zh"):
            with self.subTest(lang):
                self.language(lang)
                b.wait(lambda: self.panel_state() == "drawn", "drawn again")
                labels = b.js("return takeawaySweepCharts.map((c) => c.axes.map((a) => a.label))")
                self.assertEqual([tuple(l) for l in labels], [tuple(w) for w in CHART_WORDS[lang]])
                legend = b.js("return [...document.querySelectorAll('#sweep-charts .u-legend "
                              ".u-series .u-label')].map((e) => e.textContent)")
                self.assertIn({"zh": "破产", "en": "Bankrupt"}[lang], legend)
                # Pixels of both ends' lines in the first canvas, and of the
                # money line in the second.
                colours = b.js("""
                    return takeawaySweepCharts.map((c) => {
                      const d = c.ctx.getImageData(0, 0, c.ctx.canvas.width, c.ctx.canvas.height).data;
                      const seen = new Set();
                      for (let i = 0; i < d.length; i += 4)
                        if (d[i + 3] === 255)
                          seen.add((d[i] << 16) | (d[i + 1] << 8) | d[i + 2]);
                      return [...seen];
                    });""")
                for rgb in END_COLOURS:
                    self.assertIn((rgb[0] << 16) | (rgb[1] << 8) | rgb[2], colours[0])
                self.assertIn(0xd08a00, colours[1], "the mean's line")
        self.language(b.js("return document.documentElement.lang"))

    def test_a_generated_file_runs_as_the_desktop_runs_it_and_is_shared_as_any_file(self):
        b = self.browser
        b.js("const s = document.getElementById('speed'); s.value = '0';"
             "s.dispatchEvent(new Event('change'));")
        self.open_experiment()
        self.fill(generate_count="40", generate_per_tick="0.5", generate_seed="7")
        b.driver.find_element("id", "generate-run").click()
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
        self.assertTrue(b.js("return document.getElementById('experiment').hidden"), "closed")
        orders = batch("--generate", "40", "--per-tick", "0.5", "--seed", "7")
        out, _, _ = file_mode.batch(orders.decode())
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        b.driver.find_element("id", "share").click()
        link = b.wait(lambda: b.js("return document.getElementById('share-url').value"), "the link")
        data = link.split("#orders=")[1].split("&")[0]
        self.assertEqual(zlib.decompress(base64.urlsafe_b64decode(data + "=" * (-len(data) % 4)), -15),
                         orders)
        b.press_key()

    def test_what_the_batch_cannot_take_is_refused_naming_the_field_and_value(self):
        b = self.browser
        self.open_experiment()
        cases = [  # field, value, what the message names
            ("sweep_from", "", "“负载从”是空的"),
            ("sweep_from", "-0.1", "“负载从”的值 “-0.1” 无效"),
            ("sweep_from", "0.123", "“负载从”的值 “0.123” 无效：应为 0.01 到 99.99 之间的数，最多两位小数"),
            ("sweep_to", "100", "“到”的值 “100” 无效"),
            ("sweep_to", "0", "“到”的值 “0” 无效"),
            ("sweep_seeds", "0", "“每个负载的种子数”的值 “0” 无效：应为 1 到 1000 之间的整数"),
            ("sweep_seeds", "1001", "“每个负载的种子数”的值 “1001” 无效"),
            ("sweep_seeds", "2.5", "“每个负载的种子数”的值 “2.5” 无效"),
            ("generate_count", "1000", "“单数”的值 “1000” 无效：应为 1 到 999 之间的整数"),
            ("generate_count", "", "“单数”是空的"),
            ("generate_per_tick", "abc", "“每个时间单位的单数”的值 “abc” 无效"),
            ("generate_seed", "18446744073709551616", "“种子”的值 “18446744073709551616” 无效"),
            ("generate_seed", "-1", "“种子”的值 “-1” 无效"),
        ]
        self.language("zh")
        defaults = b.js("return Object.fromEntries([...document.querySelectorAll('#experiment input')]"
                        ".map((i) => [i.id.replace(/-/g, '_'), i.value]))")

        def refusal(run, **fields):
            self.fill(**dict(defaults, **fields))
            b.js("document.getElementById('experiment-message').textContent = ''")
            b.driver.find_element("id", run).click()
            return b.wait(lambda: self.message(), "the message")

        for field, value, says in cases:
            with self.subTest(field=field, value=value):
                run = "generate-run" if field.startswith("generate") else "sweep-run"
                self.assertIn(says, refusal(run, **{field: value}))
                self.assertEqual(self.panel_state(), "failed")
                self.assertEqual(b.js("return document.activeElement.id"), field.replace("_", "-"))
                self.assertEqual(b.state(), "idle", "nothing run")
        # A range backwards names both ends, in the page's language.
        self.assertEqual(refusal("sweep-run", sweep_from="0.5", sweep_to="0.1"),
                         "负载的范围反了：“负载从” 0.5 大于 “到” 0.1")
        self.language("en")
        self.assertEqual(self.message(),
                         'The range of loads is backwards: "Loads from" 0.5 is more than "to" 0.1')
        self.language("zh")

    def test_the_workers_own_refusals_and_failures_are_said(self):
        b = self.browser
        # The worker's protocol: the batch's own refusal, word for word, in
        # the language asked for.
        for lang, locale in (("zh", "zh_CN.UTF-8"), ("en", "C.UTF-8")):
            with self.subTest(lang):
                done = b.driver.execute_async_script("""
                    const [lang, done] = arguments;
                    const w = new Worker('experiment-worker.js');
                    fetch('takeaway-batch.wasm').then((r) => r.arrayBuffer()).then((bytes) => {
                      w.onmessage = (e) => { w.terminate(); done(e.data.done); };
                      w.postMessage({wasm: bytes});
                      w.postMessage({id: 1, lang: lang, sweep: {loads: '0.5..0.1'}});
                    });""", lang)
                want = subprocess.run([os.path.join(browser.BUILD, "takeaway-batch"), "--sweep",
                                       "--loads", "0.5..0.1"], env=dict(os.environ, LC_ALL=locale),
                                      capture_output=True, timeout=browser.TIMEOUT)
                self.assertEqual(done["status"], want.returncode)
                self.assertEqual("".join(l + "\n" for l in done["err"]).encode(), want.stderr)
        # The batch's WebAssembly missing: the panel says so, naming it.
        b.add_init_script("""
            const fetchOf = window.fetch;
            window.fetch = function(what, ...rest) {
              return String(what).endsWith('takeaway-batch.wasm')
                  ? fetchOf.call(this, 'no-such-file.wasm', ...rest) : fetchOf.call(this, what, ...rest);
            };""")
        try:
            self.setUp()
            self.open_experiment()
            b.driver.find_element("id", "sweep-run").click()
            b.wait(lambda: self.panel_state() == "failed", "the failure")
            self.assertIn("takeaway-batch.wasm", self.message())
            self.assertIn("404", self.message())
        finally:
            b.server.init_scripts.pop()

    def test_a_run_on_the_page_goes_on_and_its_prompt_waits(self):
        b = self.browser
        b.open("?orders=%s&speed=4" % b.server.put("sales.txt", file_mode.WORKED_EXAMPLE * 1))
        b.wait_state("running")
        self.open_experiment("experiment-open")
        self.sweep(sweep_from="0.02", sweep_to="0.40", sweep_seeds="10")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key", "the run went on")
        # At the prompt, the panel's controls are not the key that ends it.
        self.sweep(sweep_from="0.10", sweep_to="0.12", sweep_seeds="1")
        b.driver.find_element("id", "sweep-from").click()
        ActionChains(b.driver).send_keys(Keys.ESCAPE).perform()
        self.assertTrue(b.js("return document.getElementById('experiment').hidden"), "Escape closes it")
        self.assertEqual(b.state(), "waiting-key")
        self.assertEqual(b.js("return document.activeElement.id"), "experiment-open")
        b.press_key()
        b.wait_state("ended")

    def test_a_sweep_stops_and_the_next_one_runs(self):
        b = self.browser
        self.open_experiment()
        self.language("zh")
        self.fill(sweep_from="0.02", sweep_to="99.99", sweep_seeds="1000")
        b.driver.find_element("id", "sweep-run").click()
        b.wait(lambda: b.js("return document.getElementById('sweep-run').textContent") == "停止",
               "the stop button")
        b.wait(lambda: "已完成" in b.js("return document.getElementById('sweep-progress').textContent"),
               "some runs")
        b.driver.find_element("id", "sweep-run").click()
        b.wait(lambda: "已停止" in b.js("return document.getElementById('sweep-progress').textContent"),
               "stopped")
        self.assertEqual(self.panel_state(), "idle")
        self.assertTrue(b.js("return document.getElementById('sweep-save').disabled"), "nothing to save")
        self.sweep(sweep_from="0.10", sweep_to="0.12", sweep_seeds="2")
        self.assertEqual(self.saved("sweep-save")[1],
                         batch("--sweep", "--loads", "0.10..0.12", "--seeds", "2"))

    def test_screenshots(self):
        if os.environ.get("TAKEAWAY_WEB_SHOT", "1") == "0" or browser.ENGINE != "chromium":
            raise unittest.SkipTest("screenshots are taken in Chromium's run, unless TAKEAWAY_WEB_SHOT=0")
        b = self.browser
        self.open_experiment()
        self.sweep()
        for size in ((1280, 650), (390, 660)):
            b.resize(*size)
            b.wait(lambda: self.panel_state() == "drawn", "drawn at the size")
            b.driver.save_screenshot(os.path.join(os.path.dirname(browser.SITE),
                                                  "experiment-%d.png" % size[0]))
        b.resize(1600, 1200)


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
