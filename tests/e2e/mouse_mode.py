#!/usr/bin/env python3
"""Mouse mode: drags made with xdotool while frames of tick 0 are held.

Three drags: from the house (4, 2) to the house (10, 12), a click on the
house (6, 6), and one from the town to the panel (column 20), which must be
rejected. Each press and release prints its line; the two accepted orders are
placed in tick 1 and handed to riders 0 and 1, and rider 2 stays idle.
"""

import unittest

import harness
from harness import frame_number

BLUE, PURPLE, GREEN = harness.rgb(0x0000A8), harness.rgb(0x803280), harness.rgb(0x00A800)
STARTED, DRAGGING, RELEASED, LAST = 2, 40, 90, frame_number(4, 0, 50)


def count(shot, colour, x0, y0, x1, y1):
    return sum(shot.pixel(x, y) == colour for y in range(y0, y1) for x in range(x0, x1))


class MouseMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        with harness.Session(hold=[STARTED, 10, 11, 12, DRAGGING, RELEASED, LAST]) as s:
            # What the window got as it opened (the pointer entering it) is
            # in the queue, taken by the frames before 10.
            s.wait_held(STARTED)
            s.settle()
            s.resume()
            s.wait_held(10)
            s.xdotool("mousemove --window WINDOW 100 180 mousedown 1 mousemove --window WINDOW 500 420")
            s.settle()
            s.resume()
            cls.early = {}
            for n in (11, 12):
                s.wait_held(n)
                cls.early[n] = s.screenshot()
                s.resume()
            s.wait_held(DRAGGING)
            cls.dragging = s.screenshot()
            s.xdotool("mouseup 1 mousemove --window WINDOW 260 260 mousedown 1 mouseup 1",
                      "mousemove --window WINDOW 620 100 mousedown 1",
                      "mousemove --window WINDOW 800 300 mouseup 1")
            s.settle()
            s.resume()
            s.wait_held(RELEASED)
            cls.released = s.screenshot()
            s.resume()
            s.wait_held(LAST)
            s.close_window()
            cls.status = s.wait_exit()
            cls.out = s.output()

    def test_one_message_per_frame(self):
        # Frame 11 takes the move to the press point, frame 12 the press; the
        # line already reaches the mouse, whose last move still waits in the queue.
        self.assertNotEqual(self.early[11].pixel(100, 180), PURPLE)
        self.assertEqual(self.early[12].pixel(100, 180), PURPLE)
        self.assertEqual(self.early[12].pixel(300, 300), BLUE)

    def test_drag_line_follows_the_mouse_from_the_press_marker(self):
        shot = self.dragging
        self.assertEqual(shot.pixel(100, 180), PURPLE, "press marker at the press point")
        for x, y in [(200, 240), (300, 300), (400, 360)]:
            self.assertEqual(shot.pixel(x, y), BLUE, "drag line at (%d, %d)" % (x, y))
        self.assertEqual(count(shot, GREEN, 0, 0, 1000, 690), 0, "no drop marker yet")

    def test_markers_stay_after_the_release(self):
        shot = self.released
        self.assertEqual(shot.pixel(620, 100), PURPLE, "press marker of the last drag")
        # The drop marker lies on the panel, whose text is drawn over it.
        self.assertGreater(count(shot, GREEN, 790, 290, 811, 311), 200)
        self.assertEqual(count(shot, BLUE, 0, 0, 720, 690), 0, "no drag line once released")
        self.assertEqual(count(shot, PURPLE, 90, 170, 111, 191), 0,
                         "a new press moves the press marker")

    def test_console_lines_then_reports(self):
        self.assertEqual(self.status, 0)
        parts = harness.reports(self.out)
        self.assertEqual(parts[0].decode(),
                         "mouse down: 100, 180\nmouse up: 500, 420\n"
                         "mouse down: 260, 260\nmouse up: 260, 260\n"
                         "mouse down: 620, 100\nmouse up: 800, 300\n")
        ticks = [p.decode() for p in parts[1:]]
        self.assertEqual([t.split("\n")[0] for t in ticks],
                         ["时间：0", "时间：1", "时间：2", "时间：3"])
        self.assertIn("接单数：0\n", ticks[0])
        for t in ticks[1:]:
            self.assertIn("接单数：2\n", t, "the two accepted drags, not the third")
        # Rider 0 heads up column 9 for (4, 2), rider 1 turns toward (6, 6).
        for line in ["骑手0位置：6，9；", "骑手1位置：7，8；", "骑手2位置：8，9；"]:
            self.assertIn(line, ticks[1])
        self.assertIn("骑手2位置：8，9；", ticks[3])


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
