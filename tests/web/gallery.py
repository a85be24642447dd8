#!/usr/bin/python3
"""The gallery of scenarios: its buttons on the start screen, a scenario's
run (the report is takeaway-batch's for its file) with its notes beside the
canvas, the bookmarks' jumps, ?scenario=NAME and a name the gallery lacks, a
link of a scenario run, restart and step back, and the rules in the page's
help with the C++ rules' numbers.
"""

import json
import os
import re
import unittest

from selenium.webdriver.support.ui import Select

import browser
import file_mode
from signs import paused, reports

ENDS = {"zh": {"normal": "正常结束", "bankrupt": "破产", "revoked": "没收营业执照"},
        "en": {"normal": "ends normally", "bankrupt": "bankrupt", "revoked": "licence revoked"}}

# Each rule's sentence in the help and the shared number it states.
RULES = {
    "zh": [(r"开始时有钱 (\d+)", "start_money"), (r"骑手 (\d+) 名", "start_riders"),
           (r"每个时间单位 (\d+) 格", "tick_units"), (r"每名骑手最多 (\d+) 单", "queue_max"),
           (r"送达一单挣 (\d+)", "fare"), (r"到第 (\d+) 个时间单位还没送到", "overdue_tick"),
           (r"还没送到，罚 (\d+)", "fine"), (r"钱有 (\d+) 或更多", "hire_money"),
           (r"就花 (\d+) 再雇", "hire_cost"), (r"一单在队列里到了第 (\d+) 个", "bankrupt_tick"),
           (r"之后 (\d+) 个时间单位还没接", "licence_ticks")],
    "en": [(r"starts with (\d+) money", "start_money"), (r"money and (\d+) riders", "start_riders"),
           (r"(\d+) squares a tick", "tick_units"), (r"holds at most (\d+)", "queue_max"),
           (r"a delivery earns (\d+)", "fare"), (r"in its tick (\d+) there", "overdue_tick"),
           (r"there is fined (\d+)", "fine"), (r"money of (\d+) or more", "hire_money"),
           (r"one more rider for (\d+)", "hire_cost"), (r"or a job in its tick (\d+)", "bankrupt_tick"),
           (r"placed (\d+) ticks after", "licence_ticks")],
}
# How orders are handed out, said without a number.
HANDED_OUT = {"zh": "派给单子最少的骑手（编号小的优先）",
              "en": "to the rider with the fewest jobs (the lowest number first)"}


def index():
    with open(os.path.join(browser.SITE, "scenarios", "index.json"), encoding="utf-8") as f:
        return json.load(f)["scenarios"]


def scenario_file(name):
    """The order file the site serves for a scenario."""
    with open(os.path.join(browser.SITE, "scenarios", name + ".txt"), encoding="utf-8") as f:
        return f.read()


def to_the_end_of(out, tick):
    """The report up to the end of that tick."""
    at = out.find(("时间：%d\n" % (tick + 1)).encode())
    return out if at < 0 else out[:at]


class Gallery(browser.OneBrowser):
    def language(self, lang):
        b = self.browser
        if b.js("return document.documentElement.lang") != lang:
            b.js("document.getElementById('lang').click()")
        self.assertEqual(b.js("return document.documentElement.lang"), lang)

    def drawn(self, selector, within):
        """Every element of the selector has a box, inside the element WITHIN."""
        return self.browser.js(
            "const p = document.querySelector(arguments[1]).getBoundingClientRect();"
            "return [...document.querySelectorAll(arguments[0])].map(e => {"
            "  const r = e.getBoundingClientRect();"
            "  return !e.closest('[hidden]') && r.width > 0 && r.height > 0 && r.left >= p.left - 0.5 &&"
            "         r.right <= p.right + 0.5 && r.top >= p.top - 0.5 && r.bottom <= p.bottom + 0.5; })",
            selector, within)

    def notes(self):
        """The notes beside the canvas: title, bookmarks' ticks, and whether drawn."""
        return self.browser.js(
            "const n = document.getElementById('scenario-notes');"
            "if (!n || n.closest('[hidden]') || !n.getBoundingClientRect().height) return null;"
            "return [n.querySelector('h2').textContent,"
            "        [...n.querySelectorAll('button[data-tick]')].map(e => Number(e.dataset.tick))];")

    def status(self):
        return self.browser.js("return [document.getElementById('status').textContent,"
                               "        document.getElementById('progress').textContent.split('　')[0]]")

    def click(self, id):
        self.browser.driver.find_element("id", id).click()

    def test_the_start_screen_offers_every_scenario(self):
        b = self.browser
        b.open()
        b.wait_state("idle")
        entries = index()
        for lang in ("zh", "en"):
            with self.subTest(lang=lang):
                self.language(lang)
                buttons = b.js("return [...document.querySelectorAll('#gallery button')]"
                               ".map(e => [e.dataset.scenario, e.textContent])")
                self.assertEqual([name for name, _ in buttons], [e["name"] for e in entries])
                for (_, text), e in zip(buttons, entries):
                    self.assertIn(e["title"][lang], text)
                    self.assertIn(ENDS[lang][e["end"]], text)
                self.assertTrue(all(self.drawn("#gallery button", "#start")), "drawn on the start screen")
        self.language("zh")

    def test_a_scenario_runs_as_takeaway_batch_runs_its_file(self):
        b = self.browser

        def ran(e):
            self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
            out, _, _ = file_mode.batch(scenario_file(e["name"]))
            self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
            self.assertEqual(self.notes(), [e["title"]["zh"], [m["tick"] for m in e["bookmarks"]]])
            self.assertEqual(b.js("return document.getElementById('banner').dataset.end"), e["end"])
            b.press_key()

        entries = {e["name"]: e for e in index()}
        # From the gallery's button: the run starts at 1 x, the test then has it go fastest.
        b.open()
        b.wait_state("idle")
        b.driver.find_element("css selector", "#gallery button[data-scenario='fines']").click()
        b.wait(lambda: b.state() == "running" and not b.js("return document.getElementById('speed').disabled"),
               "the run")
        Select(b.driver.find_element("id", "speed")).select_by_value("0")
        ran(entries.pop("fines"))
        for name, e in entries.items():
            with self.subTest(scenario=name):
                b.open("?scenario=%s&speed=0" % name)
                ran(e)

    def test_a_bookmark_jumps_to_its_tick_and_pauses(self):
        b = self.browser
        out, _, _ = file_mode.batch(scenario_file("demo"))
        money = lambda tick: int(re.search(r"钱：(-?\d+)", to_the_end_of(out, tick).decode()
                                           .split("时间：")[-1]).group(1))
        b.open("?scenario=demo&speed=1")
        b.wait(lambda: self.notes(), "the notes")
        for tick in (41, 5):  # forwards, then back
            with self.subTest(tick=tick):
                b.driver.find_element("css selector", "#scenario-notes button[data-tick='%d']" % tick).click()
                b.wait(lambda: paused(b) and reports(b) == tick + 1, "the jump to %d" % tick)
                self.assertEqual(b.state(), "running")
                self.assertEqual(b.report().encode(), to_the_end_of(out, tick))
                b.wait(lambda: self.status() == ["时间：%d，钱：%d" % (tick, money(tick)), "时间 %d" % tick],
                       "the status of tick %d" % tick, 2)
                self.assertIsNotNone(self.notes(), "the notes stay")
        # At the prompt, the bookmark's press answers the key and its click
        # still jumps.
        b.open("?scenario=demo&speed=0")
        b.wait_state("waiting-key")
        b.driver.find_element("css selector", "#scenario-notes button[data-tick='5']").click()
        b.wait(lambda: paused(b) and reports(b) == 6, "the jump to 5 from the prompt")
        self.assertEqual(b.report().encode(), to_the_end_of(out, 5))

    def test_a_scenario_from_the_address_and_a_name_the_gallery_lacks(self):
        b = self.browser
        for name in ("nosuch", "DEMO", "../demo", ""):
            with self.subTest(name=name):
                b.open("?scenario=" + name)
                b.wait_state("refused")
                for lang, words in (("zh", "没有名为 %s 的场景" % json.dumps(name)),
                                    ("en", "there is no scenario %s" % json.dumps(name))):
                    self.language(lang)
                    said = b.js("return document.querySelector('#notice strong').textContent")
                    self.assertIn(words, said)
                    self.assertIn("hire-rush", said, "the names it has")
                self.language("zh")
                self.assertIsNone(self.notes())

    def test_an_index_the_page_cannot_use_is_said_in_words(self):
        b = self.browser
        scenarios = os.path.join(b.server.root, "scenarios")
        good = os.readlink(scenarios)
        entry = {"name": "one", "title": {"zh": "一", "en": "One"}, "watch": {"zh": "看", "en": "Watch"},
                 "end": "normal", "bookmarks": []}
        cases = {
            "not JSON": ('{"scenarios": [', "不是有效的 JSON", "it is not valid JSON"),
            "a bad end": (json.dumps({"scenarios": [entry, dict(entry, name="two", end="broke")]}),
                          '第 2 个场景（two）的 end 是 "broke"', 'scenario 2 (two) has the end "broke"'),
            "a bookmark without its tick": (
                json.dumps({"scenarios": [dict(entry, bookmarks=[{"zh": "一", "en": "one"}])]}),
                "第 1 个场景（one）的第 1 个书签", "scenario 1 (one) has a bookmark 1 without a tick"),
            "no index": (None, "无法读取场景的目录 scenarios/index.json：404",
                         "cannot read the scenarios' index scenarios/index.json: 404"),
        }
        try:
            for case, (index_text, zh, en) in cases.items():
                with self.subTest(case):
                    os.remove(scenarios)
                    folder = os.path.join(b.server.extra, "scenarios-" + case.replace(" ", "-"))
                    os.mkdir(folder)
                    os.symlink(folder, scenarios)
                    if index_text is not None:
                        with open(os.path.join(folder, "index.json"), "w") as f:
                            f.write(index_text)
                    b.open()
                    b.wait_state("idle")
                    for lang, words in (("zh", zh), ("en", en)):
                        self.language(lang)
                        said = b.wait(lambda: b.js("const w = document.querySelector('#gallery .why');"
                                                   "return w && w.textContent"), "the gallery's words")
                        self.assertIn(words, said)
                    self.assertEqual(b.js("return document.querySelectorAll('#gallery button').length"), 0)
                    b.open("?scenario=one")
                    b.wait_state("refused")
                    self.assertIn(en, b.js("return document.querySelector('#notice strong').textContent"))
                    self.language("zh")
        finally:
            if os.path.islink(scenarios):
                os.remove(scenarios)
            os.symlink(good, scenarios)

    def test_a_link_of_a_scenario_run_brings_its_notes_back(self):
        b = self.browser
        out, _, _ = file_mode.batch(scenario_file("hire-rush"))
        b.open("?scenario=hire-rush&speed=1&seek=20")
        b.wait(lambda: paused(b) and reports(b) == 21, "the jump to 20")
        self.click("share")
        link = b.js("return document.getElementById('share-url').value")
        self.assertIn("scenario=hire-rush", link)
        self.assertTrue(link.endswith("&speed=1&seek=20"), link)
        b.open()
        b.wait_state("idle")
        b.go(link)
        b.wait(lambda: paused(b) and reports(b) == 21, "the link's jump to 20")
        self.assertEqual(b.report().encode(), to_the_end_of(out, 20))
        self.assertEqual(self.notes()[0], {e["name"]: e for e in index()}["hire-rush"]["title"]["zh"])

    def test_step_back_and_restart(self):
        b = self.browser
        out, _, _ = file_mode.batch(scenario_file("demo"))
        b.open("?scenario=demo&speed=1&seek=40")
        b.wait(lambda: paused(b) and reports(b) == 41, "the jump to 40")
        for tick in (39, 38):
            self.click("step-back")
            b.wait(lambda: paused(b) and reports(b) == tick + 1, "the step back to %d" % tick)
            self.assertEqual(b.report().encode(), to_the_end_of(out, tick))
            self.assertEqual(self.status()[1], "时间 %d" % tick)
        # No tick before the first.
        b.js("document.getElementById('seek').value = '1'")
        self.click("seek-go")
        b.wait(lambda: paused(b) and reports(b) == 2, "the jump to 1")
        self.click("step-back")
        b.wait(lambda: paused(b) and reports(b) == 1, "the step back to 0")
        self.assertTrue(b.js("return document.getElementById('step-back').disabled"), "nothing before 0")
        # Restart: from tick 0 at the speed chosen, not paused, the notes kept.
        Select(b.driver.find_element("id", "speed")).select_by_value("2")
        self.click("restart")
        b.wait(lambda: b.state() == "running" and reports(b) >= 1 and not paused(b), "the restart")
        self.assertLess(reports(b), 5)
        self.assertEqual(b.js("return document.getElementById('speed').value"), "2")
        self.assertIsNotNone(self.notes())
        Select(b.driver.find_element("id", "speed")).select_by_value("0")
        b.wait_state("waiting-key")
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        # Step back from the end of a run; restart after it of a file of one's own.
        self.click("step-back")
        b.wait(lambda: paused(b) and reports(b) == out.count("时间：".encode()) - 1, "back from the end")
        path = b.server.put("sales.txt", file_mode.WORKED_EXAMPLE)
        want, _, _ = file_mode.batch(file_mode.WORKED_EXAMPLE)
        b.open("?orders=%s&speed=0" % path)
        b.wait_state("waiting-key")
        b.press_key()
        b.wait_state("ended")
        self.click("restart")
        b.wait_state("waiting-key")
        self.assertEqual(b.report().encode(), want + browser.PROMPT.encode())
        self.assertIsNone(self.notes(), "no notes for a file of one's own")
        b.press_key()
        # Mouse mode has no file to play again.
        b.open("?mode=mouse&speed=4")
        b.wait(lambda: reports(b) >= 1, "the first tick")
        self.assertEqual(b.js("return ['restart', 'step-back'].filter(id => "
                              "!document.getElementById(id).closest('[hidden]'))"), [])

    def test_the_help_states_the_rules_with_the_shared_numbers(self):
        b = self.browser
        b.open("?scenario=demo&speed=1")
        b.wait(lambda: reports(b) >= 1, "the first tick")
        shared = browser.shared()
        for lang in ("zh", "en"):
            with self.subTest(lang=lang):
                self.language(lang)
                self.click("help-button")
                b.wait(lambda: b.js("return !document.getElementById('help').hidden"), "help")
                text = b.js("return document.getElementById('help').innerText")
                for pattern, name in RULES[lang]:
                    found = re.search(pattern, text)
                    self.assertIsNotNone(found, pattern)
                    self.assertEqual(int(found.group(1)), shared[name], pattern)
                self.assertIn(HANDED_OUT[lang], text)
                b.press_key()
                b.wait(lambda: b.js("return document.getElementById('help').hidden"), "help closed")
        self.language("zh")


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
