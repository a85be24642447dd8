#!/usr/bin/env python3
"""The kit's window on X servers of every depth: it opens, shows the
surface, and shows it again after a size change, an unmap and map, and an
expose, while the program is held and puts nothing.

    depth_test.py KIT_PROBE X_HELPER [unittest arguments]

Depth 24 takes the program's own X put as it is, 15 and 16 SDL's window
surface converted into, 8 and 30 the program's own X put converting (SDL
has no window surface for them). On 24 and 30 the window holds the surface
pixel for pixel; on 8, 15 and 16 the surface cut to the visual's bits
(harness.seen).
"""

import os
import subprocess
import sys
import tempfile
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.append(os.path.dirname(os.path.abspath(__file__)))
import window_test  # noqa: E402  (its probe runner and X helpers)
from window_test import harness, read_dump, stop  # noqa: E402

class Depth(unittest.TestCase):
    def test_every_depth_shows_the_surface_and_keeps_it(self):
        for depth in sorted(harness.VISUAL_BITS):
            with self.subTest(depth=depth):
                self.check(depth)

    def check(self, depth):
        xvfb, display = harness.start_xvfb("1280x800", ["-bs"], depth=depth)
        self.addCleanup(stop, xvfb)
        t = window_test.XTest()
        t.env = dict(os.environ, DISPLAY=display, TAKEAWAY_SPEED="0", TAKEAWAY_HOLD="0")
        t.env.pop("SDL_VIDEODRIVER", None)
        with tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "surface.ppm")
            p = window_test.Probe(t.env, "scene", dump)
            self.addCleanup(p.kill)
            p.wait_for(lambda: "takeaway: held frame 0" in p.err, "held frame 0 at %d bits" % depth)
            wid, _ = t.window()
            want = harness.seen(read_dump(dump), depth)

            def differing():
                shot = t.x("import", "-window", wid, "-depth", "8", "rgb:-")
                if len(shot) != len(want):
                    return len(want) // 3
                shot = harness.seen(shot, depth)
                return sum(1 for i in range(0, len(want), 3) if shot[i:i + 3] != want[i:i + 3])

            def shown_again(what):
                deadline = time.monotonic() + 5  # a repaint follows at once
                while differing() and time.monotonic() < deadline:
                    time.sleep(0.05)
                self.assertEqual(differing(), 0, "%d bits, %s" % (depth, what))

            shown_again("the held frame")
            t.x("xdotool", "windowsize", "--sync", wid, "999", "689")
            t.x("xdotool", "windowsize", "--sync", wid, "1000", "690")
            shown_again("after a size change and back")
            t.x("xdotool", "windowunmap", "--sync", wid)
            t.x("xdotool", "windowmap", "--sync", wid)
            shown_again("after an unmap and map")
            subprocess.run([window_test.HELPER, "cover", wid], env=t.env, check=True,
                           timeout=window_test.TIMEOUT)
            shown_again("after an expose")
            self.assertEqual([l for l in p.err if "held frame" not in l], [],
                             "nothing said but the hold")

    def test_a_return_from_main_while_the_window_is_busy_ends_with_0(self):
        # The window thread retitles while the libraries' exit handlers run:
        # on SDL's window surface (16 bits) about one run in eight crashed so.
        for depth in (16, 24):
            with self.subTest(depth=depth):
                xvfb, display = harness.start_xvfb("1280x800", depth=depth)
                self.addCleanup(stop, xvfb)
                env = dict(os.environ, DISPLAY=display, TAKEAWAY_SPEED="0")
                for name in ("SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
                    env.pop(name, None)
                for run in range(40):
                    r = subprocess.run([window_test.PROBE, "retitled"], env=env,
                                       capture_output=True, timeout=window_test.TIMEOUT)
                    self.assertEqual((r.returncode, r.stderr), (0, b""), "run %d" % run)


if __name__ == "__main__":
    window_test.PROBE, window_test.HELPER = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
