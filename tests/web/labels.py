#!/usr/bin/python3
"""The page's own words and small things: labels in the browser's language
(Chinese or English) with a switch that is kept, the report untouched by it;
the chart's legend at the latest tick; the pace controls off when nothing
runs; the canvas's label and the status line; the favicon; the licence line;
a message in the chart's place when its library does not load.
"""

import base64
import os
import unittest

import browser
import file_mode

WORKED_EXAMPLE = "1 0 2 4 10 12\n"
LABELS = {"zh": {"demo": "演示订单", "pause": "暂停", "fastest": "最快", "again": "再来一次",
                 "screen": "小镇和骑手的动画"},
          "en": {"demo": "Demo orders", "pause": "Pause", "fastest": "Fastest", "again": "Again",
                 "screen": "The town and its riders, animated"}}


def labels(b):
    return b.js("""const $ = (id) => document.getElementById(id);
                   return {demo: $('demo').textContent, pause: $('pause').textContent,
                           fastest: $('fastest').textContent, again: $('again').textContent,
                           screen: $('screen').getAttribute('aria-label')};""")


class Labels(browser.OneBrowser):
    def run_to_prompt(self, sales=WORKED_EXAMPLE):
        b = self.browser
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
        self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")

    def test_labels_in_the_browsers_language_and_the_switch_kept(self):
        for language, want in (("en-US", "en"), ("zh-CN", "zh")):
            with self.subTest(language), browser.Browser(language=language) as b:
                b.open()
                b.wait_state("idle")
                self.assertEqual(b.js("return document.documentElement.lang"), want)
                self.assertEqual(labels(b), LABELS[want])
                other = "zh" if want == "en" else "en"
                b.driver.find_element("id", "lang").click()
                self.assertEqual(b.js("return document.documentElement.lang"), other)
                self.assertEqual(labels(b), LABELS[other])
                # Kept for the next visit; the report stays the program's own.
                out, _, _ = file_mode.batch(WORKED_EXAMPLE)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
                self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
                self.assertEqual(b.js("return document.documentElement.lang"), other)
                self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())

    def test_the_legend_shows_the_latest_tick(self):
        b = self.browser
        sales = file_mode.generated(2, 40, 120)
        out, _, _ = file_mode.batch(sales)
        last = out.decode().split("时间：")[-1].split("\n")
        want = [last[0]] + [line.split("：")[1].split("；")[0] for line in last[1:5]]
        self.run_to_prompt(sales)
        b.wait(lambda: b.js("return takeawayChart.data[0].length") == out.count("时间：".encode()),
               "the chart's last tick")
        b.wait(lambda: b.js("return [...document.querySelectorAll('#chart .u-legend .u-value')]"
                            ".map(e => e.textContent)") == want, "the legend at %s" % want, 5)

    def test_pace_controls_only_while_a_program_runs(self):
        b = self.browser
        off = "return [document.getElementById('pause').disabled, document.getElementById('speed').disabled]"
        b.open()
        b.wait_state("idle")
        self.assertEqual(b.js(off), [True, True], "on the start screen")
        b.open("?orders=sales.txt&speed=1")
        b.wait_state("running")
        self.assertEqual(b.js(off), [False, False], "while it runs")
        b.js("const s = document.getElementById('speed'); s.value = '0';"
             "s.dispatchEvent(new Event('change'));")
        b.wait_state("waiting-key")
        self.assertEqual(b.js(off), [True, True], "at the prompt")
        b.press_key()
        b.wait_state("ended")
        self.assertEqual(b.js(off), [True, True], "after the end")

    def test_canvas_label_and_status_line(self):
        b = self.browser
        b.open()
        b.wait_state("idle")
        self.assertEqual(b.js("const s = document.getElementById('screen');"
                              "return [s.getAttribute('role'), s.getAttribute('aria-label')]"),
                         ["img", LABELS["zh"]["screen"]])
        self.assertEqual(b.js("return document.getElementById('status').getAttribute('aria-live')"),
                         "polite")
        b.js("""window.statusChanges = [];
                const status = document.getElementById('status');
                new MutationObserver(() => status.textContent && statusChanges.push(
                        [performance.now(), document.body.dataset.state]))
                    .observe(status, {childList: true, characterData: true, subtree: true});""")
        # The demo's 65 ticks at no waits: a change or two, not one a tick.
        b.js("document.getElementById('speed').value = '0'")
        b.driver.find_element("id", "demo").click()
        b.wait_state("waiting-key")
        with open(os.path.join(browser.SOURCE, "demo", "sales.txt")) as f:
            demo, _, _ = file_mode.batch(f.read())
        last = demo.decode().split("时间：")[-1].split("\n")
        # At the prompt at once: nothing is left to wait for.
        self.assertEqual(b.js("return document.getElementById('status').textContent"),
                         "时间：%s，钱：%s" % (last[0], last[1].split("：")[1]))
        changes = [when for when, state in b.js("return statusChanges") if state == "running"]
        self.assertGreater(len(changes), 0)
        gaps = [later - first for first, later in zip(changes, changes[1:])]
        self.assertTrue(all(g >= 900 for g in gaps), "at most once a second: %s ms" % gaps)

    def test_favicon_is_the_programs_icon(self):
        b = self.browser
        b.open()
        href = b.js("return document.querySelector('link[rel=icon]').href")
        got = b.js("""return fetch(arguments[0]).then(r => r.arrayBuffer()).then(a => {
                        let s = ''; for (const c of new Uint8Array(a)) s += String.fromCharCode(c);
                        return btoa(s); });""", href)
        with open(os.path.join(browser.SOURCE, "assets", "takeaway.png"), "rb") as f:
            self.assertEqual(base64.b64decode(got), f.read())

    def test_licence_line_shown_and_its_link_serves_the_licence(self):
        b = self.browser
        b.open()
        line = b.js("""const e = document.getElementById('licence'), r = e.getBoundingClientRect();
                       return {text: e.textContent, href: e.querySelector('a').href,
                               w: r.width, h: r.height, color: getComputedStyle(e).color};""")
        self.assertIn("MIT License", line["text"])
        self.assertGreater(line["w"] * line["h"], 0, "drawn")
        self.assertNotEqual(line["color"], b.js("return getComputedStyle(document.body)"
                                                ".backgroundColor"))
        got = b.js("return fetch(arguments[0]).then(r => r.text())", line["href"])
        with open(os.path.join(browser.SOURCE, "LICENSE")) as f:
            self.assertEqual(got, f.read())

    @browser.only_in_chromium("blocking one file of the page needs Chromium's DevTools protocol")
    def test_a_chart_library_that_does_not_load_leaves_a_message(self):
        with browser.Browser() as b:
            b.driver.execute_cdp_cmd("Network.enable", {})
            b.driver.execute_cdp_cmd("Network.setBlockedURLs", {"urls": ["*uPlot.iife.min.js"]})
            out, _, _ = file_mode.batch(WORKED_EXAMPLE)
            b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
            self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
            self.assertEqual(b.report().encode(), out + browser.PROMPT.encode(), "the run goes on")
            self.assertIn("图表无法显示", b.js("return document.getElementById('chart').textContent"))


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
