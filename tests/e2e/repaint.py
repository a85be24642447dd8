#!/usr/bin/env python3
"""A repaint in the middle of a tick shows the whole frame, and the frames
after it, drawn only where they change, are still whole.

The order "1 0 2 4 10 12": in tick 6 rider 0 stands beside the restaurant
(2, 4) with its sprite at (191, 130) and the heart over the restaurant at
(165, 85); riders 1 and 2 idle at (370, 330). Frame 61 of the tick's first
phase moves no sprite, so it shows what frame 60 shows.
"""

import time
import unittest

import harness
from harness import frame_number

SALES = "1 0 2 4 10 12\n"
HELD, NEXT = frame_number(6, 0, 60), frame_number(6, 0, 61)


class Repaint(unittest.TestCase):
    def test_covered_mid_tick_then_drawn_on(self):
        pics = harness.assets()
        want = harness.town(pics)
        for corner in ((191, 130), (370, 330)):
            want.paste(*corner, pics["Rider4.vzk"])
        want.paste(165, 85, pics["Love2.vzk"])
        with harness.Session(sales=SALES, hold=[HELD, NEXT]) as s:
            s.wait_held(HELD)
            before = s.screenshot()
            s.run(harness.CLOSER, "cover", s.find_window())
            deadline = time.monotonic() + 5  # the repaint follows the expose soon
            after = s.screenshot()
            while after.differences(before) and time.monotonic() < deadline:
                time.sleep(0.05)
                after = s.screenshot()
            s.resume()
            s.wait_held(NEXT)
            following = s.screenshot()
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
        town = lambda shot: shot.crop(0, 0, 720, harness.HEIGHT)
        wrong = town(before).differences(want)
        self.assertEqual(wrong[:5], [], "%d pixels of the held frame differ" % len(wrong))
        self.assertEqual(after.differences(before)[:5], [], "the repaint")
        self.assertEqual(following.differences(before)[:5], [], "the frame after the repaint")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
