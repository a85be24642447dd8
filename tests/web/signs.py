#!/usr/bin/python3
"""What the page shows over the canvas, never in it: the banner of how a run
ended and why, the pause sign and help; and one tick at a time, a jump to a
tick, and the progress line. The canvas keeps the program's frames: after a
jump it is the desktop window's last frame of that tick; the model view goes
over it, and off again to the same pixels.
"""

import os
import re
import time
import unittest

from selenium.webdriver.common.action_chains import ActionChains

import browser
import exports
import file_mode

# Each golden file's end: data-end, the title, data-cause and the program's sentence.
ENDS = {"worked_example": ("normal", "正常结束", "done", "全部 1 单都已送到。"),
        "bankrupt_money": ("bankrupt", "破产!!!", "money", "第 32 个时间单位开始时，钱少于 0。"),
        "licence_revoked": ("revoked", "没收营业执照", "licence",
                            "第 7 个时间单位：第 2 单本该在第 4 个时间单位接单，晚了 3 个时间单位还没接。")}


def shown(b, name):
    """Whether the element is shown, and its box inside the canvas's."""
    return b.js("""const e = document.getElementById(arguments[0]);
                   if (e.hidden || getComputedStyle(e).display === 'none') return false;
                   const r = e.getBoundingClientRect(), c = document.getElementById('screen')
                       .getBoundingClientRect();
                   return r.width > 0 && r.left >= c.left && r.right <= c.right &&
                          r.top >= c.top && r.bottom <= c.bottom;""", name)


def last_report(out):
    """The numbers of a report's last tick: time, money, completed, fined."""
    tick = out.decode().split("时间：")[-1]
    number = lambda label: int(re.search(label + r"：(-?\d+)", tick).group(1))
    return int(tick.split("\n")[0]), number("钱"), number("完成数"), number("超时数")


def paused(b):
    return b.js("return document.getElementById('pause').getAttribute('aria-pressed')") == "true"


def reports(b):
    return b.report().count("时间：")


class Signs(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.browser = browser.Browser()
        with open(os.path.join(browser.SOURCE, "demo", "sales.txt")) as f:
            cls.demo = f.read()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    def open_demo(self, query):
        b = self.browser
        b.open("?orders=%s%s" % (b.server.put("sales.txt", self.demo), query))

    def assert_desktop_frame(self, ticks):
        """The canvas is the desktop window's last frame after that many ticks of the demo."""
        want = file_mode.desktop_last_frame(self.demo, ticks)
        got = self.browser.canvas()
        wrong = [p for p in got.differences(want) if file_mode.outside(file_mode.PANEL_TEXT, *p)]
        self.assertEqual(wrong[:10], [], "%d pixels differ outside the panel text" % len(wrong))

    def test_banner_tells_how_the_run_ended_until_again(self):
        b = self.browser
        for name, (end, text, cause, why) in ENDS.items():
            with self.subTest(name):
                sales = exports.golden(name)
                out, _, _ = file_mode.batch(sales)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
                self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
                self.assertTrue(shown(b, "banner"))
                self.assertEqual(b.js("return document.getElementById('banner').dataset.end"), end)
                self.assertEqual(b.js("return document.getElementById('banner').dataset.cause"), cause)
                time, money, completed, fined = last_report(out)
                self.assertEqual(b.js("return document.getElementById('banner').textContent"),
                                 "%s%s时间 %d　钱 %d　完成 %d　超时 %d按任意键结束"
                                 % (text, why, time, money, completed, fined))
                # Help at the prompt: neither the button nor the key that closes it is the prompt's key.
                b.driver.find_element("id", "help-button").click()
                self.assertTrue(shown(b, "help"))
                b.press_key()
                b.wait(lambda: not shown(b, "help"), "help closed")
                self.assertEqual(b.state(), "waiting-key")
                b.press_key()
                b.wait_state("ended")
                self.assertTrue(shown(b, "banner"), "over the last frame still")
                b.driver.find_element("id", "again").click()
                b.wait_state("idle")
                self.assertFalse(shown(b, "banner"))
                self.assertEqual(b.js("return ['export-report', 'export-stats', 'share', 'seek-go']"
                                      ".filter(id => !document.getElementById(id).disabled)"), [],
                                 "nothing to save, share or jump in on the start screen")
                self.assertIsNone(b.js("return document.getElementById('banner').dataset.end"))
                self.assertIsNone(b.js("return document.getElementById('banner').dataset.cause"))

    def test_the_model_view_goes_over_the_canvas_and_off_again_to_the_same_pixels(self):
        b = self.browser
        # A jump to tick 3 that never touched it: the canvas as it has always been.
        self.open_demo("&speed=1&seek=3")
        model = b.driver.find_element("id", "model")
        pressed = lambda: model.get_attribute("aria-pressed")
        self.assertEqual(pressed(), "false", "off at the start")
        b.wait(lambda: paused(b), "the jump's pause")
        untouched = b.canvas()
        self.assert_desktop_frame(4)
        # Over the paused frame at once, and off again to the same pixels.
        model.click()
        self.assertEqual(pressed(), "true")
        b.wait(lambda: b.canvas().differences(untouched), "the model view over the paused frame")
        model.click()
        self.assertEqual(pressed(), "false")
        b.wait(lambda: not b.canvas().differences(untouched), "the paused frame without it")
        # On through a run: a fresh jump with it on differs, and turned off
        # while paused there the canvas is again the untouched run's.
        model.click()
        b.driver.find_element("id", "seek").clear()
        b.driver.find_element("id", "seek").send_keys("3")
        b.driver.find_element("id", "seek-go").click()
        b.wait(lambda: paused(b) and reports(b) == 4, "the second jump's pause")
        self.assertTrue(b.canvas().differences(untouched), "drawn in the run it was on in")
        model.click()
        b.wait(lambda: not b.canvas().differences(untouched), "the frame without it")
        # The help says what it shows, under the button's own name.
        self.assertIn(model.text, b.js("return [...document.querySelectorAll('#help dt')]"
                                       ".map((e) => e.textContent)"))

    def test_pause_sign_and_help_over_a_running_demo(self):
        b = self.browser
        self.open_demo("&speed=1")
        b.wait(lambda: reports(b) >= 1, "the first report")
        self.assertFalse(shown(b, "banner"), "no banner while running")
        self.assertFalse(shown(b, "paused"))
        step = b.driver.find_element("id", "step")
        self.assertFalse(step.is_enabled(), "a step only while paused")
        b.driver.find_element("id", "pause").click()
        b.wait(lambda: shown(b, "paused"), "the pause sign")
        self.assertTrue(step.is_enabled())
        b.driver.find_element("id", "pause").click()
        b.wait(lambda: not shown(b, "paused"), "the pause sign gone")
        self.assertFalse(step.is_enabled())

        # Help pauses the run while it is open; a key or a click closes it and
        # the run goes on; the key does nothing else.
        speed = b.js("return document.getElementById('speed').value")
        for close in ("key", "click", "the button again"):
            with self.subTest(close):
                b.driver.find_element("id", "help-button").click()
                self.assertTrue(shown(b, "help"))
                self.assertTrue(paused(b))
                if close == "key":
                    ActionChains(b.driver).send_keys("+").perform()
                elif close == "click":
                    b.driver.find_element("id", "help").click()
                else:
                    b.driver.find_element("id", "help-button").click()
                b.wait(lambda: not shown(b, "help"), "help closed")
                self.assertFalse(paused(b))
                self.assertEqual(b.js("return document.getElementById('speed').value"), speed)

    def test_seek_pauses_at_the_end_of_the_tick_on_the_desktops_frame(self):
        b = self.browser
        self.open_demo("&speed=1&seek=40")
        b.wait(lambda: paused(b), "the pause at tick 40")
        self.assertEqual(reports(b), 41)
        self.assertEqual(b.js("return document.getElementById('speed').value"), "1", "the pace kept")
        out, _, _ = file_mode.batch(self.demo)
        tick40 = out.decode().split("时间：")[41]
        completed = int(re.search(r"完成数：(\d+)", tick40).group(1))
        self.assertEqual(b.js("return document.getElementById('progress').textContent").split("　")[:2],
                         ["时间 40", "完成 %d / %d 单" % (completed, len(self.demo.splitlines()))])
        self.assertTrue(shown(b, "paused"))
        b.driver.find_element("id", "share").click()
        link = b.js("return document.getElementById('share-url').value")
        self.assertTrue(link.endswith("&speed=1&seek=40"), link)
        self.assert_desktop_frame(41)

        # One more tick, then paused again on that tick's last frame.
        b.driver.find_element("id", "step").click()
        b.wait(lambda: reports(b) == 42 and paused(b), "the step's tick and the pause")
        self.assertEqual(b.report().encode(), out[:out.find("时间：42\n".encode())])
        self.assert_desktop_frame(42)

        # 跳到… from the page: a fresh run of the same file, to the end of tick
        # 10; clicked twice, the second run replaces the first as it loads.
        b.js("document.getElementById('seek').value = '10';"
             "document.getElementById('seek-go').click(); document.getElementById('seek-go').click()")
        b.wait(lambda: paused(b) and reports(b) == 11, "the jump to tick 10")
        self.assertEqual(b.report().encode(), out[:out.find("时间：11\n".encode())])
        self.assertEqual(b.state(), "running")
        progress_at_10 = b.js("return document.getElementById('progress').textContent")

        # The link made at tick 40 jumps there too.
        b.go(link)
        b.wait(lambda: paused(b) and reports(b) == 41, "the shared jump to tick 40")
        self.assertEqual(b.report().encode(), out[:out.find("时间：41\n".encode())])
        last_time = int(self.demo.splitlines()[-1].split()[1])
        self.assertTrue(progress_at_10.split("　")[2].startswith("还有 %d 个时间单位" % (last_time + 1 - 10)))

    def test_status_and_progress_say_the_tick_on_the_canvas(self):
        """The canvas's panel shows a tick's counts from its first frame on,
        before its report: #status and #progress say that tick too."""
        b = self.browser
        out, _, _ = file_mode.batch(self.demo)
        ticks = out.decode().split("时间：")[1:]

        def said():
            return b.js("return [document.getElementById('status').textContent,"
                        "        document.getElementById('progress').textContent.split('　')[0]]")

        def tick(n):
            money = int(re.search(r"钱：(-?\d+)", ticks[n]).group(1))
            return ["时间：%d，钱：%d" % (n, money), "时间 %d" % n]

        # Paused in the middle of tick 1, whose report is not out yet.
        self.open_demo("&speed=1")
        b.wait(lambda: reports(b) == 1, "the report of tick 0")
        b.wait(lambda: said()[1] == "时间 1", "the progress of tick 1", 2)
        b.driver.find_element("id", "pause").click()
        self.assertEqual(reports(b), 1, "paused within tick 1")
        b.wait(lambda: said() == tick(1), "the status of tick 1", 2)
        # A step: to the end of tick 1, paused on its last frame.
        b.driver.find_element("id", "step").click()
        b.wait(lambda: reports(b) == 2 and paused(b), "the end of tick 1")
        self.assertEqual(said(), tick(1))
        # A jump, and the end.
        self.open_demo("&speed=1&seek=5")
        b.wait(lambda: paused(b) and reports(b) == 6, "the jump to tick 5")
        b.wait(lambda: said() == tick(5), "the status of tick 5", 2)
        b.js("const s = document.getElementById('speed'); s.value = '0';"
             "s.dispatchEvent(new Event('change'));")
        b.driver.find_element("id", "pause").click()
        b.wait_state("waiting-key")
        b.wait(lambda: said() == tick(len(ticks) - 1), "the status of the last tick", 2)
        b.press_key()

    def test_the_progress_moves_with_the_run(self):
        """While the run plays, the progress line follows it tick by tick:
        every text it takes names a tick not before the one it named last,
        with that tick's completed orders and the ticks left until the last
        order is placed."""
        b = self.browser
        out, _, _ = file_mode.batch(self.demo)
        completed = [int(re.search(r"完成数：(\d+)", t).group(1)) for t in out.decode().split("时间：")[1:]]
        lines = self.demo.splitlines()
        last_time = int(lines[-1].split()[1])
        self.open_demo("&speed=16")
        b.js("""window.progressSeen = [];
                const p = document.getElementById('progress');
                new MutationObserver(() => progressSeen.push(p.textContent))
                    .observe(p, {childList: true, characterData: true, subtree: true});""")
        b.wait(lambda: reports(b) >= 12, "twelve ticks", 30)
        seen = b.js("return progressSeen.filter(t => t)")
        times = []
        for text in seen:
            m = re.fullmatch(r"时间 (\d+)　完成 (\d+) / (\d+) 单　(.*)", text)
            self.assertIsNotNone(m, text)
            t = int(m.group(1))
            self.assertEqual((int(m.group(2)), int(m.group(3))), (completed[t], len(lines)), text)
            left = m.group(4)
            if t <= last_time:
                self.assertTrue(left.startswith("还有 %d 个时间单位" % (last_time + 1 - t)), text)
            else:
                self.assertEqual(left, "最后一单已下")
            times.append(t)
        self.assertEqual(times, sorted(times), "never back")
        # At 16 x a tick plays for some 190 ms, many of the page's frames.
        self.assertGreater(len(set(times)), 12 // 2, "the ticks it named: %s" % sorted(set(times)))
        b.driver.find_element("id", "pause").click()

    def test_a_jump_holds_through_a_pause_help_and_a_language(self):
        # A jump far ahead, at 1 x: the jump runs some thousands of ticks a
        # second, the run at 1 x one tick in 3 s.
        b = self.browser
        title = lambda: b.js("return document.title")
        tick = lambda: reports(b) - 1
        b.go(b.server.url("index.html#orders=%s&speed=1&seek=90000"
                                  % exports.deflated(b"1 100000 0 0 2 2\n")))
        b.wait(lambda: tick() >= 100, "the jump under way")
        self.assertEqual(title(), "takeaway — 跳到时间 90000")
        for hold in ("pause", "help", "lang"):
            with self.subTest(hold):
                if hold == "lang":
                    b.driver.find_element("id", "lang").click()
                    b.driver.find_element("id", "lang").click()
                else:
                    b.driver.find_element("id", "pause" if hold == "pause" else "help-button").click()
                    b.wait(lambda: paused(b), "the pause")
                    self.assertEqual(title(), "takeaway — 暂停")
                    time.sleep(0.3)
                    held = tick()
                    time.sleep(0.7)
                    self.assertEqual(tick(), held, "nothing moves")
                    if hold == "pause":
                        b.driver.find_element("id", "pause").click()
                    else:
                        b.press_key()  # closes help
                start = tick()
                b.wait(lambda: tick() >= start + 200, "the jump going on", 30)  # 10 minutes at 1 x
                self.assertFalse(paused(b))
                self.assertEqual(title(), "takeaway — 跳到时间 90000")
                self.assertEqual(b.js("return document.getElementById('seek').value"), "90000")

    def test_the_title_tells_the_truth_at_the_end_of_a_jump(self):
        b = self.browser
        for seek in (64, 100000):  # the demo's last tick, and one past its end
            with self.subTest(seek=seek):
                self.open_demo("&speed=0&seek=%d" % seek)
                self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
                b.wait(lambda: not paused(b), "the pause's end")
                self.assertEqual(b.js("return document.title"), "takeaway")
                self.assertEqual(b.js("return document.getElementById('progress').textContent"),
                                 "时间 %d　完成 %d / %d 单" % self.demo_end())
                b.press_key()
                b.wait_state("ended")
                self.assertEqual(b.js("return document.title"), "takeaway")
                self.assertFalse(paused(b))

    def demo_end(self):
        out, _, _ = file_mode.batch(self.demo)
        time_, _, completed, _ = last_report(out)
        return time_, completed, len(self.demo.splitlines())

    def test_the_tools_speak_the_pages_language(self):
        b = self.browser
        sales = exports.golden("worked_example")
        out, _, _ = file_mode.batch(sales)
        time, money, completed, fined = last_report(out)
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
        b.wait_state("waiting-key")
        text = lambda name: b.js("return document.getElementById(arguments[0]).textContent", name)
        for lang, step, banner in (("en", "Step", "Run endedEvery order was delivered: 1 in all."
                                    "time %d · money %d · completed %d · fined %dPress any key to end"),
                                   ("zh", "下一步", "正常结束全部 1 单都已送到。"
                                    "时间 %d　钱 %d　完成 %d　超时 %d按任意键结束")):
            with self.subTest(lang):
                b.js("document.documentElement.lang = arguments[0]", lang)
                self.assertEqual(text("step"), step)
                self.assertEqual(text("banner"), banner % (time, money, completed, fined))
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode(), "the program's words stay")
        b.press_key()

    def test_seek_beyond_the_end_and_a_bad_tick(self):
        b = self.browser
        # What the page and the program say on the console, from here on.
        b.add_init_script("""
            window.consoleLines = [];
            for (const kind of ['log', 'warn', 'error']) {
              const say = console[kind];
              console[kind] = (...a) => { consoleLines.push(a.join(' ')); say.apply(console, a); };
            }""")
        out, _, _ = file_mode.batch(self.demo)
        self.open_demo("&speed=1&seek=100000")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
        self.assertEqual(b.report().encode(), out + browser.PROMPT.encode())
        # 跳到… at the prompt: the fresh run takes the keys, the old prompt none.
        b.js("document.getElementById('seek').value = '5'")
        b.driver.find_element("id", "seek-go").click()
        b.wait(lambda: paused(b) and reports(b) == 6, "the jump to tick 5")
        b.press_key()
        self.assertEqual(b.state(), "running")
        self.assertEqual(b.report().encode(), out[:out.find("时间：6\n".encode())])
        # A rerun ends the old instance quietly; a negative tick is no tick.
        b.js("document.getElementById('seek').value = '7'")
        b.driver.find_element("id", "seek-go").click()
        b.wait(lambda: paused(b) and reports(b) == 8, "the jump to tick 7")
        self.assertEqual(b.js("return consoleLines"), [])
        b.js("document.getElementById('seek').value = '-3'")
        b.driver.find_element("id", "seek-go").click()
        b.wait(lambda: "“-3” 无效" in b.js("return document.getElementById('notes').textContent"),
               "the note on a negative tick")
        self.assertEqual(reports(b), 8, "no rerun")
        self.open_demo("&speed=0&seek=x1")
        b.wait(lambda: "“x1” 无效" in b.js("return document.getElementById('notes').textContent"),
               "the note on the tick asked for")
        self.assertEqual(b.wait_state("waiting-key"), "waiting-key", "the run goes on without it")
        b.press_key()


class EndCause(unittest.TestCase):
    """The banner says why a gallery run ended, in the page's language, in
    the program's own sentence (the one the desktop's banner shows)."""

    # (scenario, data-cause, the sentence in Chinese and in English; t: the last tick's time)
    CASES = [("fines", "money", r"第 {t} 个时间单位开始时，钱少于 0。",
              r"The money was below 0 at the start of tick {t}\."),
             ("stalled-book", "licence",
              r"第 {t} 个时间单位：第 12 单本该在第 26 个时间单位接单，晚了 5 个时间单位还没接。",
              r"In tick {t} order 12, due in tick 26, was still not placed: 5 ticks late\.")]

    def sentence(self, b):
        return b.js("const c = document.querySelector('#banner .cause');"
                    "return c && getComputedStyle(c).display !== 'none' ? c.textContent : null")

    def test_the_banner_says_why_in_the_pages_language(self):
        for language in ("zh-CN", "en-US"):
            with browser.Browser(language=language) as b:
                b.add_init_script("addEventListener('takeaway-tick', (e) => window.lastTick = e.detail);")
                for name, cause, zh, en in self.CASES:
                    with self.subTest(language=language, scenario=name):
                        with open(os.path.join(browser.SOURCE, "scenarios", name + ".txt")) as f:
                            sales = f.read()
                        out, _, _ = file_mode.batch(sales)
                        t = last_report(out)[0]
                        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
                        b.wait_state("waiting-key")
                        self.assertTrue(shown(b, "banner"))
                        self.assertEqual(b.js("return document.getElementById('banner').dataset.cause"),
                                         cause)
                        last = b.js("return lastTick")
                        english = language.startswith("en")
                        self.assertRegex(self.sentence(b), "^" + (en if english else zh).format(t=t) + "$")
                        self.assertEqual(self.sentence(b), last["cause_en" if english else "cause_zh"],
                                         "the program's words")
                        # The page's other language, switched at the prompt.
                        b.js("document.getElementById('lang').click()")
                        other = (zh if english else en).format(t=t)
                        b.wait(lambda: re.match("^" + other + "$", self.sentence(b) or ""),
                               "the sentence in the other language")
                        b.js("document.getElementById('lang').click()")


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
