#!/usr/bin/env python3
"""A flood of 100,000 mouse movements into the window in mouse mode, with ten
drags from house to house among them, made through XTest while the program
is held in tick 0, so that nothing is taken from the kit's queue meanwhile.

The queue keeps its memory bounded: the resident memory after the flood stays
within BOUND_KIB of that before it (100,000 queued messages would take 1.6 MB
on their own). "Before" is after a first flood of WARM_UP moves, which
already fills the queue and pays what the window thread and SDL take once
(about 1 to 2 MiB, whatever the flood's size). Once let go the program takes one message per frame, and the
ten presses and releases come out in order with their own positions, and
become ten orders.
"""

import time
import unittest

import hostile
import harness
from harness import frame_number

MOVES = 100_000
WARM_UP = 5_000
BOUND_KIB = 1024
# AddressSanitizer's own allocator and shadow add about a megabyte of noise;
# an unbounded queue would still grow past this by its 100,000 messages.
SANITIZED_BOUND_KIB = 1536
BEFORE, DRAINED = frame_number(0, 0, 20), frame_number(7, 0, 0)
# Press and release points (window pixels) on houses of the town.
DRAGS = [((20 + 80 * k, 20 + 40 * k), (700 - 80 * k, 30 + 60 * k)) for k in range(8)] + \
        [((5, 5), (5, 5)), ((715, 675), (1, 1))]


class Flood(unittest.TestCase):
    def test_queue_stays_bounded_and_clicks_keep_their_order(self):
        with hostile.Session(hold=[BEFORE, DRAINED], env=hostile.memory_env()) as s:
            s.wait_held(BEFORE)
            ox, oy = hostile.window_origin(s)
            xt = hostile.XTest(s.env["DISPLAY"])
            try:
                for i in range(WARM_UP):
                    xt.move(ox + (17 * i) % 1000, oy + (29 * i) % 690)
                    if i % 200 == 199:
                        xt.sync()
                        time.sleep(0.002)
                xt.sync()
                time.sleep(1.0)
                before = hostile.rss_kib(s.program.pid)
                every = MOVES // len(DRAGS)
                for i in range(MOVES):
                    xt.move(ox + (37 * i) % 1000, oy + (53 * i) % 690)
                    k, at = divmod(i, every)
                    if at == every // 3:
                        xt.move(ox + DRAGS[k][0][0], oy + DRAGS[k][0][1])
                        xt.button(True)
                    elif at == 2 * every // 3:
                        xt.move(ox + DRAGS[k][1][0], oy + DRAGS[k][1][1])
                        xt.button(False)
                    if i % 200 == 199:
                        # At the server's pace, with a breath for the window
                        # thread: what piles up in Xlib and SDL meanwhile is
                        # theirs to keep, not the queue's.
                        xt.sync()
                        time.sleep(0.002)
                xt.sync()
            finally:
                xt.close()
            time.sleep(1.0)  # for the window thread to take the last events
            after = hostile.rss_kib(s.program.pid)
            s.resume()
            s.wait_held(DRAINED)
            out = s.held_output().decode()
            complaints = s.complaints()

        print("VmRSS (KiB) before the flood %d, after %d" % (before, after))
        bound = SANITIZED_BOUND_KIB if hostile.SANITIZED else BOUND_KIB
        self.assertLessEqual(after - before, bound, "the queue's memory")
        lines = [l for l in out.splitlines() if l.startswith("mouse ")]
        want = []
        for (px, py), (rx, ry) in DRAGS:
            want += ["mouse down: %d, %d" % (px, py), "mouse up: %d, %d" % (rx, ry)]
        self.assertEqual(lines, want, "every press and release, in order, where it was made")
        self.assertIn("接单数：%d\n" % len(DRAGS), harness.reports(out.encode())[-1].decode(),
                      "every drag became an order")
        self.assertEqual(complaints, [])


if __name__ == "__main__":
    hostile.take_arguments()
    unittest.main()
