#!/usr/bin/env python3
"""The model view: I in the window draws the orders under way, the riders'
next stops, their numbers and queues and the orders waiting for a rider over
every frame shown, never into the frames: pressed again, the frames are
exactly those of a run that never had it, and the reports are the same."""

import os
import unittest

import harness

G = None  # the view's geometry, read when the test starts


def colours(shot, x=0, y=0, w=None, h=None):
    pic = shot.crop(x, y, w or shot.width - x, h or shot.height - y)
    return set(pic.data[i:i + 3] for i in range(0, len(pic.data), 3))


class Model(unittest.TestCase):
    def test_i_shows_the_model_over_the_frames_and_takes_it_away(self):
        with open(os.path.join(harness.SOURCE, "scenarios", "full-queues.txt"), "rb") as f:
            sales = f.read()  # 34 orders at once: full queues, four waiting
        first = harness.frame_number(3, 0, 30)
        frames = [first, first + 1, first + 2]
        with harness.Session(sales=sales, hold=frames) as s:
            s.wait_held(frames[0])
            off = s.screenshot()
            keys = lambda: (s.xdotool("mousemove --window WINDOW 400 300", "key i"), s.settle())
            keys()
            s.resume()
            s.wait_held(frames[1])
            on = s.screenshot()
            keys()
            s.resume()
            s.wait_held(frames[2])
            again = s.screenshot()
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            out = s.output()
        with harness.Session(sales=sales, hold=[frames[2]]) as s:
            s.wait_held(frames[2])
            plain = s.screenshot()
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(out, s.output(), "the same reports")
        self.assertEqual(again.differences(plain), [], "off again: the frame as without it")
        for name in ("MODEL_RESTAURANT", "MODEL_DINER", "MODEL_NEXT"):
            colour = bytes(harness.rgb(G[name]))
            self.assertIn(colour, colours(on, w=720), name + " on the town")
            self.assertNotIn(colour, colours(off, w=720), name + " is the view's own")
        x, y, w, h = harness.sign_box("MODEL")
        fill = bytes(harness.rgb(G["SIGN_FILL"]))
        self.assertIn(fill, colours(on, x, y, w, h), "the box of the waiting orders")
        self.assertNotIn(fill, colours(off, x, y, w, h))
        self.assertIn(bytes(harness.rgb(G["TEXT_BLACK"])), colours(on, x, y, w, h))

    def test_under_the_pause_sign_too(self):
        sales = b"1 0 2 4 10 12\n"
        frame = harness.frame_number(3, 0, 30)
        with harness.Session(sales=sales, hold=[frame]) as s:
            s.wait_held(frame)
            s.xdotool("mousemove --window WINDOW 400 300", "key i")
            s.settle()
            s.resume()
            s.xdotool("key space")
            shot = s.screenshot_when(harness.has_sign("PAUSE"), "the pause sign")
            self.assertIn(bytes(harness.rgb(G["MODEL_NEXT"])), colours(shot, w=720))
            s.xdotool("key space")
            self.assertEqual(s.wait_exit(), 0)


if __name__ == "__main__":
    harness.take_arguments()
    G = harness.geometry()
    unittest.main()
