#!/usr/bin/env python3
"""--scale N: the window shows every pixel of the frame as N x N and takes
the mouse back in the frame's pixels. The frames themselves are those of a
window at 1 x; a drag at 2 x becomes the order of the houses it was made on.
A window scaled beyond the screen is refused (at 1 x it opens and says so),
and a value that is not a whole number from 1 to 16 is a usage error.
"""

import os
import subprocess
import unittest

import harness

SALES = "1 0 2 4 10 12\n"
BIG = "2048x1400"  # room for 2000 x 1380


class Scale(unittest.TestCase):
    def test_twice_the_frame_pixel_for_pixel(self):
        frame = harness.frame_number(6, 0, 60)
        with harness.Session(sales=SALES, hold=[frame]) as s:
            s.wait_held(frame)
            one = s.screenshot()
        with harness.Session(sales=SALES, hold=[frame], args=["--scale", "2"], screen=BIG) as s:
            s.wait_held(frame)
            two = s.screenshot(scale=2)
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            out = s.output()
            self.assertTrue(out.startswith(s.batch_output()), "the reports of 1 x")
        self.assertTrue(two.data == one.scaled(2).data, "the 1 x frame, each pixel 2 x 2")

    def test_a_drag_at_twice_is_taken_at_the_houses_under_it(self):
        record = "taken.txt"
        with harness.Session(args=["--scale", "2", "--record", record], screen=BIG) as s:
            s.wait_output_contains("时间：1\n".encode())
            # The restaurant at row 2, column 4 and the diner at row 10,
            # column 12: window pixels twice those of the frame, the last
            # one of each house's square (its road strips included).
            s.xdotool("mousemove --window WINDOW %d %d" % (2 * 80 * 2 + 10, 2 * 80 * 1 + 10),
                      "mousedown 1")
            s.wait_output_contains(b"mouse down: 165, 85\n")
            s.xdotool("mousemove --window WINDOW %d %d" % (2 * 80 * 7 - 1, 2 * 80 * 6 - 1),
                      "mouseup 1")
            s.wait_output_contains(b"mouse up: 559, 479\n")
            s.close_window()
            self.assertEqual(s.wait_exit(), 0)
            self.assertIn(b"mouse down: 165, 85\n", s.output())
            # Read once the program has ended: the line "mouse up" comes
            # before the drag is written to the record.
            with open(os.path.join(s.folder, record)) as f:
                taken = f.read().split()
        self.assertEqual(taken[2:], ["2", "4", "10", "12"])

    def test_at_one_a_screen_too_small_still_gets_the_window(self):
        # The town is of use on a small screen: the window opens, partly off
        # it, and one line says so; the run is the usual one.
        frame = harness.frame_number(1, 0, 0)
        for language, line in ((harness.ZH, "窗口（1000 × 690）比屏幕（640 × 480）大，有一部分在屏幕外"),
                               (harness.EN, "the window (1000 × 690) is larger than the screen "
                                "(640 × 480), and partly off it")):
            with harness.Session(sales=SALES, hold=[frame], screen="640x480",
                                 program_env={"LC_MESSAGES": language}) as s:
                s.wait_held(frame)
                self.assertEqual(s.err_lines, [line, "takeaway: held frame %d" % frame])
                s.resume()
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(s.output().startswith(s.batch_output()))

    def test_too_large_for_the_screen_or_not_a_whole_number(self):
        for language, line in ((harness.ZH, "无法打开图形窗口：放大 2 倍的窗口（2000 × 1380）比屏幕"
                                "（1280 × 800）大"),
                               (harness.EN, "cannot open the graphics window: the window 2 times "
                                "as large (2000 × 1380) is larger than the screen (1280 × 800)")):
            with harness.Session(sales=SALES, args=["--scale", "2"],  # 1280 x 800
                                 program_env={"LC_MESSAGES": language}) as s:
                self.assertEqual(s.wait_exit(), 1)
                self.assertIn(line, s.err_lines)
        for value in ("0", "17", "1.5", "-1", "2x", "", " 2", "+2"):
            done = subprocess.run([os.path.join(harness.BUILD, "takeaway"), "--scale", value],
                                  capture_output=True, timeout=harness.TIMEOUT,
                                  env=harness.with_language(os.environ))
            self.assertEqual(done.returncode, 2, value)
            self.assertIn("选项 “--scale” 的值 “%s” 无效：应为 1 到 16 之间的整数" % value,
                          done.stderr.decode(), value)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
