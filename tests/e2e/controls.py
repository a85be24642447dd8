#!/usr/bin/env python3
"""Keys in the window change the pace and nothing else, at the real pace.

Space pauses and resumes: a pause of 2 s in the middle of a tick makes that
tick 2 s longer, with no burst of catch-up frames after it. The key that
types '+' doubles the speed, '-' halves it, and the title says the pace.
The reports stay those of takeaway-batch, tick for tick. While paused, '.'
and the right arrow play exactly one tick more and pause on its last frame,
which shows under the pause sign.
"""

import time
import unittest

import harness

# An order that keeps a rider busy for 13 ticks: enough ticks to time.
SALES = "1 0 2 4 10 12\n"
TICK = 3.0


class Controls(unittest.TestCase):
    def test_pause_speed_keys_and_title(self):
        with harness.Session(sales=SALES, speed=None) as s:
            stamps = {}  # tick -> when its report ended

            def wait_tick(t):  # until the report of tick t is out
                s.wait_output_contains(("时间：%d\n" % t).encode())
                stamps[t] = time.monotonic()

            s.find_window()
            self.assertEqual(s.title(), "takeaway")
            keys = lambda *k: s.xdotool("mousemove --window WINDOW 400 300", "key " + " ".join(k))
            wait_tick(1)
            time.sleep(TICK / 2)  # in the middle of tick 2
            keys("space")
            title = "takeaway — 暂停 — 时间 2，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            time.sleep(2.0)
            keys("space")
            title = "takeaway — 时间 2，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            wait_tick(2)
            wait_tick(3)
            keys("plus", "plus")
            title = "takeaway — 4 × — 时间 4，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            wait_tick(4)
            wait_tick(5)
            wait_tick(6)
            keys("minus", "minus", "minus")
            title = "takeaway — ½ × — 时间 7，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            keys("KP_Add")
            title = "takeaway — 时间 7，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            s.close_window()
            self.assertEqual(s.wait_exit(), 0)
            out = s.output()
            expected = s.batch_output()
        self.assertTrue(expected.startswith(out), "the reports are takeaway-batch's")
        self.assertGreaterEqual(len(harness.reports(out)), 8)
        paused = stamps[2] - stamps[1]
        self.assertGreater(paused, TICK + 2 - 0.25, "the paused tick")
        self.assertLess(paused, TICK + 2 + 0.25, "the paused tick")
        third = stamps[3] - stamps[2]
        self.assertGreater(third, TICK - 0.25, "no catch-up after the pause")
        for t in (5, 6):  # whole ticks at four times the speed
            self.assertGreater(stamps[t] - stamps[t - 1], TICK / 4 - 0.1, "tick %d at 4 x" % t)
            self.assertLess(stamps[t] - stamps[t - 1], TICK / 4 + 0.15, "tick %d at 4 x" % t)

    def test_step_plays_one_tick_and_holds_its_last_frame(self):
        last = harness.frame_number(3, 1, 119)
        with harness.Session(sales=SALES, hold=[last]) as s:
            s.wait_held(last)
            unpaused = s.screenshot()
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            expected = s.output()
            self.assertTrue(expected.startswith(s.batch_output() + harness.PROMPT))

        during = harness.frame_number(2, 0, 10)
        with harness.Session(sales=SALES, hold=[during, last]) as s:
            keys = lambda *k: s.xdotool("mousemove --window WINDOW 400 300", "key " + " ".join(k))
            s.wait_held(during)
            keys("space")
            paused = "takeaway — 暂停 — 时间 %d，完成 0/1"
            self.assertEqual(s.title_soon(paused % 2), paused % 2)
            s.resume()  # on to the next frame, where the pause holds it
            for tick, key in ((2, "period"), (3, "Right")):
                keys(key)
                if tick == 3:  # the stepped tick's last frame, before the pause's sign
                    s.wait_held(last)
                    self.assertEqual(s.screenshot().differences(unpaused), [], "the last frame")
                    s.resume()
                s.wait_output_contains(("时间：%d\n" % tick).encode())
                # paused in the next tick, on this one's last frame: the
                # title names the tick the window shows
                self.assertEqual(s.title_soon(paused % tick), paused % tick)
            shot = s.screenshot_when(harness.has_sign("PAUSE"), "the pause sign")
            self.assertEqual(len(harness.reports(s.output())) - 1, 4, "ticks 0 to 3, no more")
            keys("space")
            self.assertEqual(s.wait_exit(), 0)
            out = s.output()
        outside, _ = harness.outside_sign("PAUSE", shot, unpaused)
        self.assertEqual(outside[:5], [], "the tick's last frame, held under the pause sign")
        self.assertEqual(out, expected, "the reports of the unpaused run")

    def test_seek_plays_to_the_end_of_a_tick_and_pauses_there(self):
        # At the real pace: the seek itself has no waits, the pause holds.
        with harness.Session(sales=SALES, args=["--seek", "5"], speed="1") as s:
            paused = "takeaway — 暂停 — 时间 5，完成 0/1"
            # The title as it is when it fails, not only that it timed out.
            self.assertEqual(s.title_soon(paused, timeout=harness.TIMEOUT), paused)
            # The title may change before tick 5's report is read from the pipe.
            s.wait_output(b"".join(harness.reports(s.batch_output())[:7]))
            self.assertEqual(len(harness.reports(s.output())) - 1, 6, "ticks 0 to 5, no more")
        # Past the run's end: the run ends and shows its banner.
        with harness.Session(sales=SALES, args=["--seek", "99"], speed="1",
                             keep_stdin_open=True) as s:
            s.wait_output(harness.PROMPT)
            self.assertTrue(harness.has_sign("BANNER")(s.screenshot()))

    def test_after_a_jump_the_title_names_the_tick_shown(self):
        last = harness.frame_number(5, 1, 119)
        with harness.Session(sales=SALES, hold=[last]) as s:
            s.wait_held(last)
            frame = s.screenshot()
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
        with harness.Session(sales=SALES, args=["--seek", "5"], speed="1") as s:
            title = "takeaway — 暂停 — 时间 5，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            shot = s.screenshot_when(harness.has_sign("PAUSE"), "the pause sign")
            self.assertTrue(harness.reports(s.output())[-1].startswith("时间：5\n".encode()),
                            "tick 5's report is the last")
            s.close_window()
            self.assertEqual(s.wait_exit(), 0)
        outside, _ = harness.outside_sign("PAUSE", shot, frame)
        self.assertEqual(outside[:5], [], "tick 5's last frame under the pause sign")

    def test_title_counts_the_orders_and_the_time_to_the_last(self):
        sales = "1 0 2 4 10 12\n2 20 4 4 6 6\n"
        during, after = harness.frame_number(5, 0, 0), harness.frame_number(22, 0, 0)
        with harness.Session(sales=sales, hold=[during, after]) as s:
            keys = lambda *k: s.xdotool("mousemove --window WINDOW 400 300", "key " + " ".join(k))
            s.wait_held(during)
            # The last order is placed in tick 21: 16 ticks of 3 s from tick 5.
            for key, title in (
                    ((), "takeaway — 时间 5，完成 0/2，最后一单还有 0:00"),
                    (("minus",), "takeaway — 16 × — 时间 5，完成 0/2，最后一单还有 0:03"),
                    (("minus",) * 4, "takeaway — 时间 5，完成 0/2，最后一单还有 0:48"),
                    (("minus",), "takeaway — ½ × — 时间 5，完成 0/2，最后一单还有 1:36"),
                    (("space",), "takeaway — 暂停 — 时间 5，完成 0/2，最后一单还有 1:36")):
                if key:
                    keys(*key)
                self.assertEqual(s.title_soon(title), title)
            keys("space", *("plus",) * 5)  # no waits is not a key's: 16 x
            s.resume()
            s.wait_held(after)
            done = harness.reports(s.output())[-1].decode().split("完成数：")[1].split("；")[0]
            title = "takeaway — 16 × — 时间 22，完成 %s/2" % done
            self.assertEqual(s.title_soon(title), title)
            s.close_window()


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
