#!/usr/bin/env python3
"""A long file-mode run in the real window: 100 orders, one every 3 ticks,
short trips around the middle of the town, so that the run lasts some 300
ticks, hires riders on the way and ends once all are delivered.

The pictures are loaded and released in every tick, glyphs are drawn in every
frame: the resident memory at the end of the last tick stays within 1 MiB of
that at the end of tick 10. The program is held at the last frame of every
30th tick (also to keep each wait short) and its VmRSS read there.

Under AddressSanitizer the program runs without its quarantine, which would
keep every freed block; the run must also end with no sanitizer report.
"""

import random
import sys
import unittest

import hostile
import harness
from harness import frame_number

BOUND_KIB = 1024


def orders():
    pick = random.Random(5)
    near = [4, 6, 8, 10, 12]
    return "".join("%d %d %d %d %d %d\n" % ((k, 3 * k) + tuple(pick.choice(near) for _ in range(4)))
                   for k in range(1, 101))


class LongRun(unittest.TestCase):
    def test_memory_stays_flat_to_the_end(self):
        sales = orders()
        reports = hostile.batch_reports(sales)
        ticks = len(harness.reports(reports)) - 1
        self.assertGreater(ticks, 300, "the scenario must run some 300 ticks")
        self.assertIn("完成数：100；".encode(), harness.reports(reports)[-1])
        last = ticks - 1
        marks = sorted(set(list(range(10, last, 30)) + [last]))
        holds = [frame_number(t, 1, 119) for t in marks]

        rss = {}
        with hostile.Session(sales=sales, hold=holds, env=hostile.memory_env()) as s:
            for t, n in zip(marks, holds):
                s.wait_held(n)
                rss[t] = hostile.rss_kib(s.program.pid)
                s.resume()
            status = s.wait_exit()
            s.wait_err_closed()
            out, complaints = s.output(), s.complaints()

        print("VmRSS (KiB) at the end of tick: %s" % ", ".join("%d: %d" % kv for kv in sorted(rss.items())),
              file=sys.stderr)
        self.assertEqual(status, 0)
        self.assertEqual(complaints, [], "nothing on standard error")
        self.assertEqual(out, reports + harness.PROMPT + b"\n", "every report, then the prompt")
        self.assertLessEqual(rss[last] - rss[10], BOUND_KIB,
                             "memory after tick %d against tick 10" % last)


if __name__ == "__main__":
    hostile.take_arguments()
    unittest.main()
