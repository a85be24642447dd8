#!/usr/bin/env python3
"""Closing the window ends the program at once with status 0, in the middle
of a tick and while it waits for the closing key press, and every report
printed before stays whole."""

import unittest

import harness
from harness import frame_number

SALES = "1 0 2 4 10 12\n"


class Close(unittest.TestCase):
    def test_in_the_middle_of_a_tick(self):
        with harness.Session(sales=SALES, hold=[frame_number(5, 0, 60)]) as s:
            s.wait_held(frame_number(5, 0, 60))
            # In file mode the mouse is not read: a drag prints nothing.
            s.xdotool("mousemove --window WINDOW 100 100 mousedown 1",
                      "mousemove --window WINDOW 300 300 mouseup 1")
            s.close_window()
            status = s.wait_exit()
            out = s.output()
            expected = b"".join(harness.reports(s.batch_output())[:6])
        self.assertEqual(status, 0)
        self.assertEqual(out, expected, "the reports of ticks 0 to 4, nothing more")

    def test_at_the_key_press(self):
        with harness.Session(sales=SALES, keep_stdin_open=True) as s:
            s.wait_output(harness.PROMPT)
            s.close_window()
            status = s.wait_exit()
            out = s.output()
            expected = s.batch_output()
        self.assertEqual(status, 0)
        self.assertEqual(out, expected + harness.PROMPT)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
