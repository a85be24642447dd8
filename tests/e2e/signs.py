#!/usr/bin/env python3
"""Signs over the frame: the banner at the end of the run, the pause sign and
the help. Each is a box over the last frame shown, and nothing outside it
changes; the frames of the ticks stay exactly as they are, so the sign is
gone with the first frame after it.
"""

import os
import unittest

import harness

G = None  # the view's geometry, read when the test starts
box, has_sign = harness.sign_box, harness.has_sign


def golden(name):
    with open(os.path.join(harness.SOURCE, "tests", "golden", name + ".txt"), "rb") as f:
        sales = f.read()
    with open(os.path.join(harness.SOURCE, "tests", "golden", name + ".out"), "rb") as f:
        ticks = len(harness.reports(f.read())) - 1
    return sales, ticks


class Signs(unittest.TestCase):
    def assert_only_in(self, name, shot, frame):
        """shot is frame with the sign's box over it, and nothing else changed."""
        outside, inside = harness.outside_sign(name, shot, frame)
        self.assertTrue(inside, "the sign is there")
        self.assertEqual(outside[:5], [], "pixels changed outside the sign")

    def test_banner_over_the_last_frame_says_how_the_run_ended(self):
        titles, causes = {}, {}
        for name, end, colour in (("worked_example", "normal", "END_NORMAL"),
                                  ("bankrupt_money", "bankrupt", "END_FAILED"),
                                  ("licence_revoked", "revoked", "END_FAILED")):
            sales, ticks = golden(name)
            last = harness.frame_number(ticks - 1, 1, 119)
            with harness.Session(sales=sales, hold=[last], keep_stdin_open=True) as s:
                s.wait_held(last)
                frame = s.screenshot()
                self.assertFalse(has_sign("BANNER")(frame), end + ": no banner in the frame")
                s.resume()
                s.wait_output(harness.PROMPT)
                shot = s.screenshot()
                # No help while the program waits for the key: H does nothing,
                # so the space that follows pauses rather than closing it.
                done = harness.reports(s.output())[-1].decode().split("完成数：")[1].split("；")[0]
                paused = "takeaway — 暂停 — 时间 %d，完成 %s/%d" % (ticks - 1, done,
                                                               len(sales.split()) // 6)
                s.xdotool("mousemove --window WINDOW 400 300", "key h space")
                self.assertEqual(s.title_soon(paused), paused, end)
                s.program.stdin.close()
                self.assertEqual(s.wait_exit(), 0)
            self.assertTrue(has_sign("BANNER")(shot), end)
            self.assert_only_in("BANNER", shot, frame)
            x, y, w, _ = box("BANNER")
            title = shot.crop(x, y, w, G["SIGN_PAD"] + G["BANNER_TITLE_H"])
            colours = set(title.crop(0, r, w, 1).data[i:i + 3]
                          for r in range(title.height) for i in range(0, 3 * w, 3))
            self.assertIn(bytes(harness.rgb(G[colour])), colours, end + ": the title's colour")
            titles[end] = title.data
            # Why it ended, in a sentence of its own below the title.
            cause = shot.crop(x + G["SIGN_PAD"], y + G["SIGN_PAD"] + G["BANNER_TITLE_H"],
                              w - 2 * G["SIGN_PAD"], G["BANNER_CAUSE_H"])
            self.assertIn(bytes(harness.rgb(G["TEXT_BLACK"])), set(
                cause.data[i:i + 3] for i in range(0, len(cause.data), 3)), end + ": a cause")
            causes[end] = cause.data
        self.assertEqual(len(set(titles.values())), 3, "three different titles")
        self.assertEqual(len(set(causes.values())), 3, "three different causes")

    def test_pause_sign_shows_while_paused_and_goes_with_the_next_frame(self):
        sales = "1 0 2 4 10 12\n"
        frame = harness.frame_number(2, 0, 11)  # a rider's sprite steps in the next
        with harness.Session(sales=sales, hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            held = s.screenshot()
            s.resume()
            s.wait_held(frame + 1)
            following = s.screenshot()
            self.assertNotEqual(following.data, held.data, "the next frame moves on")
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            unpaused = s.output()
        with harness.Session(sales=sales, hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            s.xdotool("mousemove --window WINDOW 400 300", "key space")
            title = "takeaway — 暂停 — 时间 2，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            s.resume()
            shot = s.screenshot_when(has_sign("PAUSE"), "the pause sign")
            self.assert_only_in("PAUSE", shot, held)
            s.xdotool("mousemove --window WINDOW 400 300", "key space")
            s.wait_held(frame + 1)
            self.assertEqual(s.screenshot().differences(following), [], "the next frame whole")
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.output(), unpaused)

    def test_help_pauses_until_a_click_or_key_which_does_nothing_else(self):
        frame = harness.frame_number(1, 0, 11)
        with harness.Session(args=["--mouse"], hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            held = s.screenshot()
            s.xdotool("mousemove --window WINDOW 400 300", "key h")
            self.assertEqual(s.title_soon("takeaway — 暂停"), "takeaway — 暂停")
            s.resume()
            shot = s.screenshot_when(has_sign("HELP"), "the help")
            self.assert_only_in("HELP", shot, held)
            # A press on a house would start an order: here it only closes the help.
            s.xdotool("mousemove --window WINDOW 300 300", "click 1")
            s.wait_held(frame + 1)
            self.assertFalse(has_sign("HELP")(s.screenshot()))
            self.assertEqual(s.title_soon("takeaway"), "takeaway")
            s.xdotool("mousemove --window WINDOW 400 300", "key question")
            s.resume()
            s.screenshot_when(has_sign("HELP"), "the help by '?'")
            s.xdotool("mousemove --window WINDOW 400 300", "key a")
            self.assertEqual(s.title_soon("takeaway"), "takeaway")
            s.wait_output_contains("时间：3\n".encode())
            s.close_window()
            self.assertEqual(s.wait_exit(), 0)
            self.assertNotIn(b"mouse", s.output(), "the click made no drag")


if __name__ == "__main__":
    harness.take_arguments()
    G = harness.geometry()
    unittest.main()
