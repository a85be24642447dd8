#!/usr/bin/python3
"""The page's pace controls during a run of the demo: the window's key for
faster, a faster speed from the list, a pause that holds the run, then 最快
(no waits) to the end. The pace changes
only the waits: the report is the batch runner's, byte for byte. At the end
the page's screenshot is taken for the README. The module's takeawaySeek and
takeawayStep pause at the end of the tick asked for.
"""

import os
import subprocess
import time
import unittest

from selenium.webdriver.support.ui import Select

import browser
from file_mode import generated

SHOT = "page.png"  # beside the site, in the web build's folder


def ticks(text):
    return text.count("时间：")


# The module object, as the page gets it from createTakeaway.
MODULE = """
    Object.defineProperty(window, 'createTakeaway', {
      configurable: true,
      set(make) { this.makeTakeaway = make; },
      get() {
        return async (o) => (window.takeawayModule = await this.makeTakeaway(o));
      },
    });"""

# The page's clock made the test's own, so that how long the page waits for
# its turn does not depend on how busy the machine is: it moves only as it
# is read (READING_MS a reading), as a timer fires (to its time, or as late
# as the timer really fired) and when the test moves it on at a reading of
# its choice (clock.jumpAt). The readings from the start of one task of the
# page (a timer or a message, which is how the program is woken) to the next
# are what the page did in that task: their time (clock.worst, and where:
# the title and the ticks reported) must stay within a display interval, as
# the program's waits promise.
READING_MS = 0.5
CLOCK = """
    (() => {
      const real = performance.now.bind(performance);
      let v = real(), moved = 0, jumpIn = 0, jumpBy = 0, last = v;
      const clock = window.clock = {worst: 0, at: null,
                                    jumpAt: (n, ms) => { jumpIn = n; jumpBy = ms; }};
      performance.now = () => {
        v += %r;
        if (jumpIn > 0 && --jumpIn === 0) {
          v += jumpBy;
          moved += jumpBy;
        }
        return v;
      };
      const move = (to) => {
        if (to > v) {
          moved += to - v;
          v = to;
        }
      };
      // A task begins: the one before has ended.
      const task = () => {
        const spent = v - moved;
        if (spent - last > clock.worst) {
          const report = document.getElementById('report');
          clock.worst = spent - last;
          clock.at = [document.title, report ? report.textContent.split('时间：').length - 1 : 0];
        }
        last = spent;
      };
      const setTimer = window.setTimeout;
      window.setTimeout = function(f, ms, ...a) {
        const due = v + (Number(ms) || 0), realDue = real() + (Number(ms) || 0);
        return setTimer.call(this, function(...b) {
          move(Math.max(due, v + real() - realDue));
          task();
          return typeof f === 'function' ? f.apply(this, b) : undefined;
        }, ms, ...a);
      };
      const port = Object.getOwnPropertyDescriptor(MessagePort.prototype, 'onmessage');
      Object.defineProperty(MessagePort.prototype, 'onmessage', {
        configurable: true,
        get() { return port.get.call(this); },
        set(f) {
          port.set.call(this, typeof f !== 'function' ? f : function(...b) {
            task();
            return f.apply(this, b);
          });
        },
      });
    })();""" % READING_MS
# Beyond the interval, the readings of the frame that crossed it and of a
# tick's end in the same task.
FRAME_SHARE = 0.5


class Pace(unittest.TestCase):
    def test_speed_and_pause_change_the_waits_only(self):
        with browser.Browser() as b:
            b.open("?orders=sales.txt&speed=1")
            b.wait(lambda: ticks(b.report()) >= 1, "the first report")
            speed = Select(b.driver.find_element("id", "speed"))
            self.assertEqual(speed.first_selected_option.text, "1 ×")

            # The window's own key, on the focused canvas: the controls follow the kit.
            b.driver.find_element("id", "screen").send_keys("+")
            b.wait(lambda: speed.first_selected_option.text == "2 ×", "the list to show 2 ×", 5)
            self.assertEqual(b.js("return document.title"), "takeaway — 2 ×")

            # 16 x: a tick takes 3 s / 16; at 1 x these 2 s would hold one tick at most.
            speed.select_by_visible_text("16 ×")
            start = ticks(b.report())
            time.sleep(2)
            self.assertGreaterEqual(ticks(b.report()) - start, 4)

            # Paused, nothing moves: a tick at 16 x would take less than 0.2 s.
            b.driver.find_element("id", "pause").click()
            time.sleep(0.3)  # the frame under way ends
            held = b.report()
            time.sleep(1.5)
            self.assertEqual(b.report(), held)
            self.assertEqual(b.driver.find_element("id", "pause").text, "继续")
            if os.environ.get("TAKEAWAY_WEB_SHOT", "1") != "0":
                b.driver.save_screenshot(os.path.join(os.path.dirname(browser.SITE), SHOT))

            speed.select_by_visible_text("最快")
            b.driver.find_element("id", "pause").click()
            self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
            demo = subprocess.run([os.path.join(browser.BUILD, "takeaway-batch")],
                                  cwd=os.path.join(browser.BUILD, "demo"), capture_output=True,
                                  timeout=browser.TIMEOUT, check=True).stdout
            self.assertEqual(b.report().encode(), demo + browser.PROMPT.encode())

    def test_a_run_at_no_waits_pauses_and_goes_on(self):
        sales = generated(3, 999, 5000)  # some 5,000 ticks: seconds at no waits
        with browser.Browser() as b:
            b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
            b.wait(lambda: ticks(b.report()) >= 50, "tick 50")
            b.driver.find_element("id", "pause").click()
            time.sleep(0.3)  # the frame under way ends
            held = b.report()
            time.sleep(1.0)
            self.assertEqual(b.report(), held)
            self.assertLess(ticks(held), 4000, "paused before the end")
            b.driver.find_element("id", "pause").click()
            self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
            self.assertGreater(ticks(b.report()), 5000)

    def test_the_list_holds_only_the_pace_the_program_took(self):
        standard = ["¼ ×", "½ ×", "1 ×", "2 ×", "4 ×", "8 ×", "16 ×", "最快"]
        options = lambda b: b.js("return [...document.querySelectorAll('#speed option')]"
                                 ".filter(o => !o.hidden).map(o => o.text)")
        title = lambda b: b.js("return document.title")
        with browser.Browser() as b:
            # (address, speed asked, the list's choice, the title's pace, a warning's word)
            for mode, speed, chosen, pace, word in (
                    ("orders=sales.txt", "1e9", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("orders=sales.txt", "0.001", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("orders=sales.txt", "1001", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("orders=sales.txt", "3", "3 ×", " — 3 ×", None),
                    ("mode=mouse", "-1", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("mode=mouse", "", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("mode=mouse", "%20", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("mode=mouse", "-0", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("orders=sales.txt", "-0", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("mode=mouse", "0", "16 ×", " — 16 ×", "16 ×"),
                    ("mode=mouse", "1001", "1 ×", "", "TAKEAWAY_SPEED"),
                    ("mode=mouse", "1000", "16 ×", " — 16 ×", "16 ×")):
                with self.subTest(mode=mode, speed=speed):
                    b.open("?%s&speed=%s" % (mode, speed))
                    b.wait(lambda: title(b).startswith("takeaway"), "the window")
                    self.assertEqual(title(b), "takeaway" + pace)
                    shown = options(b)
                    want = [o for o in standard if not (mode == "mode=mouse" and o == "最快")]
                    self.assertEqual([o for o in shown if o not in want], [] if chosen in want else [chosen])
                    self.assertEqual(Select(b.driver.find_element("id", "speed"))
                                     .first_selected_option.text, chosen)
                    if word:
                        self.assertIn(word, b.messages())
            # A key from the address's odd speed: the list holds the new one
            # in its place, never both.
            b.open("?orders=sales.txt&speed=3")
            b.wait(lambda: title(b) == "takeaway — 3 ×", "the window at 3 ×")
            b.driver.find_element("id", "screen").send_keys("+")
            b.wait(lambda: title(b) == "takeaway — 6 ×", "6 ×")
            b.wait(lambda: "6 ×" in options(b), "the list at 6 ×")
            self.assertEqual([o for o in options(b) if o not in standard], ["6 ×"])
            # Mouse mode never reaches no waits: not from the list by a script,
            # nor by the keys.
            b.open("?mode=mouse&speed=16")
            b.wait(lambda: title(b) == "takeaway — 16 ×", "the window at 16 ×")
            b.js("const s = document.getElementById('speed'); s.value = '0';"
                 "s.dispatchEvent(new Event('change'));")
            b.driver.find_element("id", "screen").send_keys("++")
            time.sleep(0.5)
            self.assertEqual(title(b), "takeaway — 16 ×")
            self.assertEqual(b.js("return document.getElementById('speed').value"), "16")

    def test_a_speed_chosen_while_the_program_loads_is_kept(self):
        with browser.Browser() as b:
            # The program is held back until the speed has been chosen.
            b.add_init_script("""
                window.letItLoad = null;
                Object.defineProperty(window, 'createTakeaway', {
                  configurable: true,
                  set(make) { this.makeTakeaway = make; },
                  get() {
                    return async (o) => {
                      await new Promise((go) => { window.letItLoad = go; });
                      return this.makeTakeaway(o);
                    };
                  },
                });""")
            b.open("?orders=sales.txt&speed=1")
            b.wait(lambda: b.js("return !!window.letItLoad"), "the program about to load")
            b.js("const s = document.getElementById('speed'); s.value = '0';"
                 "s.dispatchEvent(new Event('change'));")
            b.js("letItLoad()")
            # At 1 x the demo would take minutes; at no waits it ends at once.
            self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
            self.assertEqual(b.js("return document.getElementById('speed').value"), "0")

    def test_each_report_is_in_the_panel_before_the_next_frame_is_put(self):
        # The canvas's puts counted when each tick's record is handed over
        # and when its report is seen in the panel: none may come between,
        # even where the program is behind its pace and would go on
        # without a wait: Chromium's CPU slowed down as a slow machine's.
        watch = """
            window.puts = 0;
            window.atRecord = [];
            window.atReport = [];
            const put = CanvasRenderingContext2D.prototype.putImageData;
            CanvasRenderingContext2D.prototype.putImageData = function(...a) {
              if (this.canvas.id === 'screen')
                window.puts++;
              return put.apply(this, a);
            };
            addEventListener('takeaway-tick', () => atRecord.push(puts));
            addEventListener('DOMContentLoaded', () => {
              const report = document.getElementById('report');
              new MutationObserver(() => {
                const n = report.textContent.split('时间：').length - 1;
                while (atReport.length < n)
                  atReport.push(puts);
              }).observe(report, {characterData: true, subtree: true, childList: true});
            });"""
        for speed, count in (("4", 5), ("16", 12)):
            with self.subTest(speed=speed), browser.Browser() as b:
                if browser.ENGINE == "chromium":
                    b.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": 6})
                b.add_init_script(watch)
                b.open("?orders=sales.txt&speed=" + speed)
                b.wait(lambda: b.js("return atRecord.length") >= count, "the ticks", 30)
                records, reports = b.js("return [atRecord, atReport]")
                self.assertGreater(records[count - 1], records[0], "frames were put")
                self.assertEqual(reports[:count], records[:count])

    def test_frames_that_change_nothing_cost_no_wake_up(self):
        # A tick at 1 x has 240 frames; the riders step every third one. The
        # page's timers shorter than a second are counted over one whole tick
        # (WebKit's driver sets one of a minute for every script it runs).
        with browser.Browser() as b:
            b.add_init_script("""
                window.timers = 0;
                window.atRecord = [];
                const set = window.setTimeout;
                window.setTimeout = function(f, ms, ...a) {
                  if (ms < 1000)
                    window.timers++;
                  return set.call(this, f, ms, ...a);
                };
                addEventListener('takeaway-tick', () => atRecord.push(timers));""")
            b.open("?orders=sales.txt&speed=1")
            b.wait(lambda: b.js("return atRecord.length") >= 3, "three ticks", 30)
            records = b.js("return atRecord")
            wakes = records[2] - records[1]
            self.assertGreater(wakes, 240 // 4, "the riders' steps are waited for")
            self.assertLess(wakes, 240 // 2)

    def test_seek_and_step_pause_at_a_ticks_end(self):
        # As on a fast machine, and in Chromium on one six times slower,
        # where every frame is behind its slot: the page still answers.
        for throttle in (1, 6) if browser.ENGINE == "chromium" else (1,):
            with self.subTest(throttle=throttle):
                self.seek_and_step(throttle)

    def seek_and_step(self, throttle):
        with browser.Browser() as b:
            if throttle > 1:
                b.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": throttle})
            b.add_init_script(MODULE)
            b.open("?orders=sales.txt&speed=1")
            b.wait(lambda: b.js("return !!window.takeawayModule"), "the module")
            for bad in ("1.5", "-1"):
                with self.assertRaises(Exception):
                    b.js("takeawayModule.takeawaySeek(%s)" % bad)
            b.js("takeawayModule.takeawaySeek(5)")
            paused = lambda: b.js("return takeawayModule._web_paused()") == 1
            b.wait(paused, "the pause after the seek")
            self.assertEqual(ticks(b.report()), 6, "ticks 0 to 5")
            self.assertEqual(b.js("return takeawayModule._web_speed()"), 1)
            b.js("takeawayModule.takeawayStep()")
            b.wait(lambda: ticks(b.report()) == 7 and paused(), "one more tick")
            time.sleep(0.5)  # at 1 x a tick takes 3 s: a step that ran on would show here
            self.assertEqual(ticks(b.report()), 7)
            # The window's step keys work on the focused canvas as well.
            b.driver.find_element("id", "screen").send_keys(".")
            b.wait(lambda: ticks(b.report()) == 8 and paused(), "one more tick by the key")

    def test_every_wait_gives_the_page_its_turn_within_a_display_interval(self):
        # On the test's own clock (CLOCK), in Chromium also slowed down six
        # times, where timers fire late and every frame is behind its slot.
        for throttle in (1, 6) if browser.ENGINE == "chromium" else (1,):
            with self.subTest(throttle=throttle), browser.Browser() as b:
                if throttle > 1:
                    b.driver.execute_cdp_cmd("Emulation.setCPUThrottlingRate", {"rate": throttle})
                b.add_init_script(CLOCK)
                b.add_init_script(MODULE)
                paused = lambda: b.js("return takeawayModule._web_paused()") == 1

                def within(what):
                    worst, at = b.js("const w = [clock.worst, clock.at]; clock.worst = 0; return w")
                    bound = (1 + FRAME_SHARE) * b.js("return takeawayModule.displayInterval()")
                    self.assertLessEqual(worst, bound, "%s: the page waited %.1f ms for its turn, "
                                         "at %r" % (what, worst, at))

                # A jump from the address plays the intro and the ticks to it
                # with no waits.
                b.open("?orders=sales.txt&speed=1&seek=5")
                b.wait(lambda: ticks(b.report()) == 6 and paused(), "the pause at tick 5", 120)
                within("the jump to tick 5")
                # A step at 1 x, with the clock moved on at a reading (a timer
                # or the whole page held up at that moment) as the step starts
                # or a second into its tick: by less than the catch-up takes
                # in full, and by a stall.
                for n, (after, reading, ms) in enumerate((
                        (0, 0, 0), (0, 3, 40), (0, 5, 200), (0, 2, 10000), (1, 1, 40),
                        (1, 1, 200), (1, 3, 10000)), start=7):
                    if not after:
                        b.js("clock.jumpAt(%d, %d)" % (reading, ms))
                    b.js("takeawayModule.takeawayStep()")
                    if after:
                        time.sleep(after)
                        b.js("clock.jumpAt(%d, %d)" % (reading, ms))
                    b.wait(lambda: ticks(b.report()) == n and paused(), "tick %d" % (n - 1), 120)
                    within("a step, the clock moved by %d ms at reading %d, %d s in"
                           % (ms, reading, after))
                # Then with no waits to the end.
                Select(b.driver.find_element("id", "speed")).select_by_visible_text("最快")
                b.driver.find_element("id", "pause").click()
                b.wait_state("waiting-key", timeout=120)
                within("no waits to the end")


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
