#!/usr/bin/env python3
"""The prompt at the end of a run answered from the window: any key or any
click there ends the process as a key in the terminal does, with the same
output, and a terminal in raw mode for the wait is left as it was.
"""

import os
import subprocess
import termios
import time
import unittest

import harness

SALES = "1 0 2 4 10 12\n"


class Prompt(unittest.TestCase):
    def test_any_key_or_click_in_the_window_answers_it(self):
        with harness.Session(sales=SALES) as s:  # the terminal's answer: end of input
            self.assertEqual(s.wait_exit(), 0)
            expected = s.output()
        self.assertTrue(expected.endswith(harness.PROMPT + b"\n"))
        # The pace's keys and the help's too: at the prompt each only answers.
        for action in ("key a", "key space", "key h", "key minus", "key period", "click 1",
                       "click 3"):
            with self.subTest(action=action):
                with harness.Session(sales=SALES, keep_stdin_open=True) as s:
                    s.wait_output(harness.PROMPT)
                    title = s.title()
                    s.xdotool("mousemove --window WINDOW 400 300")
                    self.assertEqual(s.title(), title, "a move answers nothing")
                    s.xdotool(action)
                    self.assertEqual(s.wait_exit(), 0)
                    self.assertEqual(s.output(), expected)
                    self.assertEqual(s.err_lines, [])

    def test_the_banner_stays_through_a_resize_and_a_map(self):
        with harness.Session(sales=SALES, keep_stdin_open=True) as s:
            s.wait_output(harness.PROMPT)
            before = s.screenshot_when(harness.has_sign("BANNER"), "the banner")
            w = s.find_window()
            for steps in (("windowsize --sync %s 999 689" % w, "windowsize --sync %s %d %d"
                           % (w, harness.WIDTH, harness.HEIGHT)),
                          ("windowunmap --sync %s" % w, "windowmap --sync %s" % w)):
                for step in steps:
                    s.xdotool(step)
                after = s.screenshot_when(lambda shot: not shot.differences(before),
                                          "the banner again after " + steps[0].split()[0])
                self.assertEqual(after.differences(before), [])
            s.program.stdin.close()
            self.assertEqual(s.wait_exit(), 0)

    def test_a_terminal_is_left_as_it_was(self):
        with harness.Display() as d:
            leader, follower = os.openpty()
            self.addCleanup(os.close, leader)
            before = termios.tcgetattr(follower)
            with open(os.path.join(d.folder, "sales.txt"), "w") as f:
                f.write(SALES)
            for name in harness.PICTURES:
                os.symlink(os.path.join(harness.SOURCE, "assets", name),
                           os.path.join(d.folder, name))
            env = dict(d.env, LC_ALL="C.UTF-8", TAKEAWAY_SPEED="0")
            env.pop("TAKEAWAY_HOLD", None)
            program = subprocess.Popen([os.path.join(harness.BUILD, "takeaway")], cwd=d.folder,
                                       env=env, stdin=follower, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE, start_new_session=True)
            d.procs.append(program)
            out = b""
            while not out.endswith(harness.PROMPT):
                chunk = program.stdout.read1(65536)
                self.assertTrue(chunk, "the output ended before the prompt")
                out += chunk
            # The wait puts the terminal in raw mode, just after the prompt.
            deadline = time.monotonic() + 5
            while termios.tcgetattr(follower)[3] & termios.ICANON and time.monotonic() < deadline:
                time.sleep(0.02)
            self.assertEqual(termios.tcgetattr(follower)[3] & termios.ICANON, 0, "raw mode")
            d.window = None
            d.xdotool("mousemove --window WINDOW 400 300", "key a")
            self.assertEqual(program.wait(harness.TIMEOUT), 0)
            out += program.stdout.read()
            err = program.stderr.read()
            program.stdout.close()
            program.stderr.close()
            self.assertEqual(termios.tcgetattr(follower), before, "the terminal as it was")
            os.close(follower)
        self.assertTrue(out.endswith(harness.PROMPT + b"\n"))
        self.assertEqual(err, b"")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
