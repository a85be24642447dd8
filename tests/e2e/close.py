#!/usr/bin/env python3
"""Closing the window ends the program at once with status 0, in the middle
of a tick, while it waits for the closing key press and while a report is
stuck in a write to a reader that stalls, and every report printed before
stays whole. A window destroyed by another program (as `xdotool
windowclose` does) ends it the same way, with nothing said."""

import fcntl
import os
import shutil
import tempfile
import time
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

    def test_while_a_write_is_stuck(self):
        # Standard output is a FIFO whose reader takes nothing: a mouse run
        # reports every tick until its write blocks in the full pipe.
        folder = tempfile.mkdtemp(prefix="takeaway-close-")
        fifo = os.path.join(folder, "out.fifo")
        os.mkfifo(fifo)
        script = 'out=$1; shift; exec "$0" "$@" >"$out"'
        try:
            with harness.Session(program="sh", args=[
                    "-c", script, os.path.join(harness.BUILD, "takeaway"), fifo, "--mouse"]) as s:
                stalled = os.open(fifo, os.O_RDONLY)
                try:
                    fcntl.fcntl(stalled, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
                    wchan = "/proc/%d/wchan" % s.program.pid  # the program's own thread
                    deadline = time.monotonic() + harness.TIMEOUT
                    while True:
                        with open(wchan) as f:
                            if "pipe_write" in f.read():
                                break
                        self.assertLess(time.monotonic(), deadline, "no write ever blocked")
                        time.sleep(0.05)
                    s.close_window()
                    # Generous: a close that waits for the write never ends.
                    status = s.program.wait(10)
                finally:
                    os.close(stalled)
                err = list(s.err_lines)
        finally:
            shutil.rmtree(folder)
        self.assertEqual((status, err), (0, []))

    def test_destroyed_from_outside_while_held(self):
        held = frame_number(3, 1, 20)
        with harness.Session(sales=SALES, hold=[held]) as s:
            s.wait_held(held)
            s.xdotool("windowclose WINDOW")
            status = s.wait_exit()
            out = s.output()
            err = list(s.err_lines)
            expected = b"".join(harness.reports(s.batch_output())[:4])
        self.assertEqual(status, 0)
        self.assertEqual(out, expected, "the reports of ticks 0 to 2, nothing more")
        self.assertEqual(err, ["takeaway: held frame %d" % held], "nothing but the held frame")

    def test_destroyed_from_outside_while_drawing(self):
        # No hold: the frames go on being put on the window as it goes away.
        with harness.Session(sales=SALES) as s:
            s.wait_output_contains("时间：2\n".encode())
            s.xdotool("windowclose WINDOW")
            status = s.wait_exit()
            out = s.output()
            err = list(s.err_lines)
            expected = s.batch_output()
        self.assertEqual(status, 0)
        self.assertEqual(err, [], "nothing on standard error")
        ticks = harness.reports(out)
        self.assertEqual(out, b"".join(harness.reports(expected)[:len(ticks)]),
                         "whole reports of the first ticks")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
