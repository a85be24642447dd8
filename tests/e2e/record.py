#!/usr/bin/env python3
"""Recording a mouse session: drags sent with xdotool over several ticks (one
of them refused), each written to the file the moment it is taken, the
window closed mid-run; the recording replayed by takeaway-batch gives the
session's reports tick for tick."""

import os
import subprocess
import sys
import unittest

import harness
from harness import frame_number


def point(row, col):
    """A window point on the house at grid (row, col)."""
    return 40 * col + 20, 40 * row + 20


def drag(s, frm, to):
    (x0, y0), (x1, y1) = frm, to
    s.xdotool("mousemove --window WINDOW %d %d mousedown 1" % (x0, y0),
              "mousemove --window WINDOW %d %d mouseup 1" % (x1, y1))
    s.settle()  # in the queue: taken in this tick, once the program goes on


def without_mouse_lines(out):
    return b"".join(l for l in out.splitlines(keepends=True) if not l.startswith(b"mouse "))


class Record(unittest.TestCase):
    def test_session_replayed_tick_for_tick(self):
        # frame to hold at, and the drag queued there (taken in the same tick)
        plan = [
            (frame_number(1, 0, 5), (point(2, 4), point(10, 12))),
            (frame_number(3, 0, 5), (point(16, 0), point(0, 16))),
            (frame_number(3, 1, 5), (point(4, 4), (850, 300))),  # dropped on the panel: refused
            (frame_number(6, 0, 5), (point(8, 8), point(4, 2))),
        ]
        last = frame_number(9, 0, 5)
        records = ["1 1 2 4 10 12\n", "2 3 16 0 0 16\n", "3 6 8 8 4 2\n"]
        written = {}
        with harness.Session(args=["--record", "session.txt"],
                             hold=[f for f, _ in plan] + [last]) as s:
            path = os.path.join(s.folder, "session.txt")
            for frame, (frm, to) in plan:
                s.wait_held(frame)
                with open(path) as f:
                    written[frame] = f.read()
                drag(s, frm, to)
                s.resume()
            s.wait_held(last)
            with open(path) as f:
                recording = f.read()
            s.close_window()
            status = s.wait_exit()
            session = without_mouse_lines(s.output())
            replay = subprocess.run(
                [os.path.join(harness.BUILD, "takeaway-batch"), path],
                env=harness.with_language(os.environ), capture_output=True,
                timeout=harness.TIMEOUT)
        self.assertEqual(status, 0)
        self.assertEqual(recording, "".join(records))
        # Each drag is in the file before the program goes on past its tick.
        self.assertEqual([written[f] for f, _ in plan],
                         ["", "".join(records[:1]), "".join(records[:2]), "".join(records[:2])])
        self.assertEqual((replay.returncode, replay.stderr), (0, b""))
        ours, theirs = harness.reports(session)[1:], harness.reports(replay.stdout)[1:]
        self.assertEqual(len(ours), 9, "ticks 0 to 8 were reported before the close")
        self.assertGreaterEqual(len(theirs), len(ours), "the replay ends after the last delivery")
        for tick, (a, b) in enumerate(zip(ours, theirs)):
            self.assertEqual(a.decode(), b.decode(), "tick %d" % tick)
        self.assertIn("接单数：3".encode(), ours[-1], "the third order is placed in tick 7")

    def test_a_failed_write_ends_the_session(self):
        """A record that may not grow: the write fails with its reason, the
        process is not ended by SIGXFSZ, and a line cut short is taken back,
        so that the record never plays back an order that was not taken."""
        program = os.path.join(harness.BUILD, "takeaway")
        # Under a file-size limit of so many bytes, with SIGXFSZ at its default.
        limited = ("import os, resource, signal, sys\n"
                   "signal.signal(signal.SIGXFSZ, signal.SIG_DFL)\n"
                   "n = int(sys.argv[1])\n"
                   "resource.setrlimit(resource.RLIMIT_FSIZE, (n, n))\n"
                   "os.execv(sys.argv[2], sys.argv[2:])\n")
        plan = [(frame_number(1, 0, 5), (point(2, 4), point(10, 12))),
                (frame_number(3, 0, 5), (point(16, 0), point(0, 16)))]
        # the limit, the drags before the failure, what the record then holds, the language
        for limit, drags, held, language in ((0, 1, "", harness.ZH),
                                             (20, 2, "1 1 2 4 10 12\n", harness.ZH),
                                             (0, 1, "", harness.EN)):
            with self.subTest(limit=limit, language=language):
                with harness.Session(program=sys.executable,
                                     args=["-c", limited, str(limit), program, "--record",
                                           "r.txt"], hold=[f for f, _ in plan[:drags]],
                                     program_env={"LC_MESSAGES": language}) as s:
                    for frame, (frm, to) in plan[:drags]:
                        s.wait_held(frame)
                        drag(s, frm, to)
                        s.resume()
                    status = s.wait_exit()
                    err = [l for l in s.err_lines if not l.startswith("takeaway: held frame")]
                    with open(os.path.join(s.folder, "r.txt")) as f:
                        recorded = f.read()
                self.assertEqual((status, err), (1, [{
                    harness.ZH: "写入录制文件 r.txt 失败：文件太大",
                    harness.EN: "writing record file r.txt failed: the file is too large"}[language]]))
                self.assertEqual(recorded, held)

    def test_recording_onto_standard_output(self):
        """--record /dev/stdout with an append: the records go out between the
        report's lines, and what the file held stays, --force or not."""
        script = 'echo earlier >out.txt; exec "$0" "$@" >>out.txt'
        program = os.path.join(harness.BUILD, "takeaway")
        held = frame_number(1, 0, 5)
        last = frame_number(4, 0, 0)
        with harness.Session(program="sh", args=["-c", script, program, "--record",
                                                 "/dev/stdout", "--force"],
                             hold=[held, last]) as s:
            out = os.path.join(s.folder, "out.txt")
            s.wait_held(held)
            drag(s, point(2, 4), point(10, 12))
            s.resume()
            s.wait_held(last)
            s.close_window()
            status = s.wait_exit()
            with open(out, "rb") as f:
                lines = f.read().splitlines(keepends=True)
        self.assertEqual(status, 0)
        self.assertEqual(lines[:2], [b"earlier\n", "时间：0\n".encode()])
        record = b"1 1 2 4 10 12\n"
        self.assertEqual(lines.count(record), 1)
        # Taken during tick 1: written after tick 0's report, before tick 1's.
        self.assertLess(lines.index("骑手2位置：8，9；停靠：；\n".encode()), lines.index(record))
        self.assertLess(lines.index(record), lines.index("时间：1\n".encode()))


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
