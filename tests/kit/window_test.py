#!/usr/bin/env python3
"""The kit in a real X server (Xvfb): the window's size, what it shows, the
mouse messages it queues, and closing it.

    window_test.py KIT_PROBE X_HELPER [unittest arguments]

Needs Xvfb, xwininfo, xdotool and imagemagick's import. Each test class runs
its own Xvfb, which picks a free display itself (-displayfd), so several runs
may go on at once; every process started here is ended, even on failure.
"""

import fcntl
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.append(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402  (the Xvfb start-up the end-to-end tests use)

PROBE = HELPER = None
TIMEOUT = 30


def start_xvfb():
    # No backing store (-bs): what a covered window loses, it must repaint.
    return harness.start_xvfb("1280x800", ["-bs"])


def stop(proc):
    if proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    proc.wait()


class Probe:
    """kit_probe running in the background, its output collected by threads."""

    def __init__(self, env, *args, stdin=subprocess.DEVNULL):
        self.proc = subprocess.Popen([PROBE, *args], env=env, stdin=stdin,
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                     start_new_session=True)
        self.out, self.err = [], []
        self.cond = threading.Condition()
        self.threads = [threading.Thread(target=self._read, args=(s, l), daemon=True)
                        for s, l in ((self.proc.stdout, self.out), (self.proc.stderr, self.err))]
        for t in self.threads:
            t.start()

    def _read(self, stream, lines):
        for line in stream:
            with self.cond:
                lines.append(line.decode(errors="replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.cond.notify_all()

    def wait_for(self, test, what, timeout=TIMEOUT):
        with self.cond:
            if not self.cond.wait_for(lambda: test() or self.proc.poll() is not None, timeout) \
                    or not test():
                raise AssertionError("no %s; status %s, stdout %s, stderr %s"
                                     % (what, self.proc.poll(), self.out[-20:], self.err[-5:]))

    def finish(self, timeout=TIMEOUT):
        status = self.proc.wait(timeout)
        for t in self.threads:
            t.join(timeout)
        return status

    def kill(self):
        stop(self.proc)
        for t in self.threads:
            t.join(TIMEOUT)
        for stream in (self.proc.stdin, self.proc.stdout, self.proc.stderr):
            if stream:
                stream.close()


class XTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.xvfb, display = start_xvfb()
        cls.env = dict(os.environ, DISPLAY=display, TAKEAWAY_SPEED="0")
        for name in ("SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
            cls.env.pop(name, None)

    @classmethod
    def tearDownClass(cls):
        stop(cls.xvfb)

    def probe(self, *args, env=None, **kw):
        p = Probe(dict(self.env, **(env or {})), *args, **kw)
        self.addCleanup(p.kill)
        return p

    def x(self, *cmd, **kw):
        return subprocess.run(cmd, env=self.env, check=True, capture_output=True,
                              timeout=TIMEOUT, **kw).stdout

    def window(self):
        """The probe's window: its id and its place on the screen, once mapped."""
        deadline = time.monotonic() + TIMEOUT
        while time.monotonic() < deadline:
            tree = self.x("xwininfo", "-root", "-tree").decode()
            for line in tree.splitlines():
                if '"kit probe"' in line:  # the title the probe gives
                    wid = line.split()[0]
                    info = self.x("xwininfo", "-id", wid).decode()
                    if "IsViewable" in info:
                        fields = dict(l.strip().split(":", 1) for l in info.splitlines()
                                      if ":" in l and not l.startswith("xwininfo"))
                        return wid, {k: v.strip() for k, v in fields.items()}
            time.sleep(0.05)
        raise AssertionError("no window appeared")


def read_dump(path):
    with open(path, "rb") as f:
        return f.read().split(b"\n", 3)[3]


class WindowTest(XTest):
    def differing(self, wid, surface):
        shot = self.x("import", "-window", wid, "-depth", "8", "rgb:-")
        self.assertEqual(len(shot), 1000 * 690 * 3)
        return sum(1 for i in range(0, len(shot), 3) if shot[i:i + 3] != surface[i:i + 3])

    def test_frames_put_in_parts_end_as_the_surface(self):
        # At the real pace every frame is put, each only where its lines
        # moved; held at the last one, the window shows exactly its surface.
        with tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "surface.ppm")
            p = self.probe("moving", dump, env={"TAKEAWAY_HOLD": "59", "TAKEAWAY_SPEED": "1"})
            p.wait_for(lambda: "takeaway: held frame 59" in p.err, "held frame 59")
            wid, _ = self.window()
            self.assertEqual(self.differing(wid, read_dump(dump)), 0,
                             "pixels of the window unlike the surface")
            self.assertEqual([l for l in p.err if "held frame" not in l], [],
                             "nothing said but the hold")

    def test_window_is_1000_by_690_and_shows_the_surface(self):
        with tempfile.TemporaryDirectory() as tmp:
            dump = os.path.join(tmp, "surface.ppm")
            p = self.probe("scene", dump, env={"TAKEAWAY_HOLD": "0,3"})
            p.wait_for(lambda: "takeaway: held frame 0" in p.err, "held frame 0")
            wid, info = self.window()
            self.assertEqual((info["Width"], info["Height"]), ("1000", "690"))
            surface = read_dump(dump)
            self.assertEqual(self.differing(wid, surface), 0, "pixels of the window unlike the surface")
            # Hidden and shown again while the program is held: the window
            # thread repaints it.
            subprocess.run([HELPER, "cover", wid], env=self.env, check=True, timeout=TIMEOUT)
            deadline = time.monotonic() + 5
            while self.differing(wid, surface) and time.monotonic() < deadline:
                time.sleep(0.05)
            self.assertEqual(self.differing(wid, surface), 0, "not repainted after an expose")
            # Released, the program runs on to the next held frame.
            os.kill(p.proc.pid, signal.SIGUSR1)
            p.wait_for(lambda: "takeaway: held frame 3" in p.err, "held frame 3")
            self.assertIn("IsViewable", self.x("xwininfo", "-id", wid).decode())

    def test_presses_drags_and_releases_arrive_in_order(self):
        p = self.probe("mouse")
        p.wait_for(lambda: "ready" in p.out, "ready")
        wid, info = self.window()
        ox, oy = int(info["Absolute upper-left X"]), int(info["Absolute upper-left Y"])
        self.assertGreaterEqual(ox, 100)
        self.assertGreaterEqual(oy, 40)
        at = lambda x, y: ["mousemove", "--sync", str(ox + x), str(oy + y)]
        clicks = lambda: [tuple(map(int, l.split())) for l in p.out[1:]
                          if l.split()[0] in ("16", "32")]
        # Left: press inside, drag, release above and left of the window.
        # Right: press inside, release beyond its right edge. Middle: a click.
        # Each step waits for its message, as a hand is slower than xdotool.
        steps = [(at(100, 120) + ["mousedown", "1"], (16, 100, 120, 1)),
                 (at(300, 200) + at(-60, -30) + ["mouseup", "1"], (32, -60, -30, 1)),
                 (at(500, 400) + ["mousedown", "3"], (16, 500, 400, 2)),
                 (at(1050, 400) + ["mouseup", "3"], (32, 1050, 400, 2)),
                 (at(640, 20) + ["click", "2"], (32, 640, 20, 4))]
        for commands, message in steps:
            time.sleep(0.05)
            self.x("xdotool", *commands)
            p.wait_for(lambda: message in clicks(), "message %s" % (message,))
        self.assertEqual(clicks(), [(16, 100, 120, 1), (32, -60, -30, 1),
                                    (16, 500, 400, 2), (32, 1050, 400, 2),
                                    (16, 640, 20, 4), (32, 640, 20, 4)])
        msgs = [tuple(map(int, l.split())) for l in p.out[1:]]
        down, up = msgs.index((16, 100, 120, 1)), msgs.index((32, -60, -30, 1))
        self.assertIn((64, 300, 200, 1), msgs[down:up], "the drag's movement, button held")

    def test_closing_the_window_ends_the_program_with_its_output(self):
        p = self.probe("close", "20000", stdin=subprocess.PIPE)
        p.wait_for(lambda: "waiting" in p.err, "the program blocked on its input")
        wid, _ = self.window()
        subprocess.run([HELPER, "close", wid], env=self.env, check=True, timeout=TIMEOUT)
        self.assertEqual(p.finish(), 0)
        self.assertEqual(p.out, ["line %d" % i for i in range(20000)])

    def test_closing_ends_the_program_though_its_output_would_wait(self):
        # A pipe of one page that nobody reads: the first full buffer fills
        # it, the rest of the 700 lines stays buffered. Flushing that would
        # wait for the reader for ever; the close does not.
        read, write = os.pipe()
        self.addCleanup(os.close, read)
        fcntl.fcntl(write, getattr(fcntl, "F_SETPIPE_SZ", 1031), 4096)
        try:
            proc = subprocess.Popen([PROBE, "close", "700"], env=self.env, stdin=subprocess.PIPE,
                                    stdout=write, stderr=subprocess.PIPE, start_new_session=True)
        finally:
            os.close(write)
        self.addCleanup(proc.stderr.close)
        self.addCleanup(proc.stdin.close)
        self.addCleanup(stop, proc)
        self.assertEqual(proc.stderr.readline(), b"waiting\n")
        wid, _ = self.window()
        subprocess.run([HELPER, "close", wid], env=self.env, check=True, timeout=TIMEOUT)
        self.assertEqual(proc.wait(TIMEOUT), 0)
        lines = b"".join(b"line %d\n" % i for i in range(700))
        self.assertEqual(os.read(read, 1 << 16), lines[:4096], "the full buffer that went")


class HeadlessTest(unittest.TestCase):
    def run_probe(self, language=harness.ZH, **env):
        full = harness.with_language(dict(os.environ, **env), language)
        full.pop("TAKEAWAY_HOLD", None)
        return subprocess.run([PROBE, "once"], env=full, capture_output=True,
                              timeout=TIMEOUT, stdin=subprocess.DEVNULL)

    def test_no_display_says_why_and_ends_with_1(self):
        env = dict(SDL_VIDEODRIVER="x11", TAKEAWAY_SPEED="0")
        for language, words in ((harness.ZH, "无法打开图形窗口："),
                                (harness.EN, "cannot open the graphics window: ")):
            full = harness.with_language(dict(os.environ, **env), language)
            full.pop("DISPLAY", None)
            r = subprocess.run([PROBE, "once"], env=full, capture_output=True, timeout=TIMEOUT,
                               stdin=subprocess.DEVNULL)
            self.assertEqual(r.returncode, 1)
            self.assertIn(words, r.stderr.decode())
            self.assertEqual(r.stdout, b"")

    def test_without_a_display_no_invisible_driver_stands_in(self):
        # SDL would fall back to its offscreen driver: a run nobody sees.
        full = harness.with_language(dict(os.environ, TAKEAWAY_SPEED="0"))
        for name in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
            full.pop(name, None)
        for display in (None, ":987"):
            with self.subTest(display=display):
                env = dict(full, DISPLAY=display) if display else full
                r = subprocess.run([PROBE, "once"], env=env, capture_output=True, timeout=TIMEOUT,
                                   stdin=subprocess.DEVNULL)
                self.assertEqual(r.returncode, 1)
                err = r.stderr.decode()
                self.assertIn("无法打开图形窗口：", err)
                self.assertIn("x11", err)
                self.assertEqual(r.stdout, b"")

    def test_a_bad_speed_is_reported_and_the_run_goes_on(self):
        for value in ("abc", "-1", "", "2x", "nan", "1e-12", "1e-300", "0.009", "1001", "inf"):
            with self.subTest(value=value):
                r = self.run_probe(SDL_VIDEODRIVER="dummy", TAKEAWAY_SPEED=value)
                self.assertEqual(r.returncode, 0)
                self.assertIn("TAKEAWAY_SPEED 的值 “%s” 应为 0 或 0.01 到 1000 之间的数，按正常速度运行" % value,
                              r.stderr.decode())
                self.assertEqual(r.stdout, b"ok 000000\n")  # the surface starts black
                r = self.run_probe(harness.EN, SDL_VIDEODRIVER="dummy", TAKEAWAY_SPEED=value)
                self.assertIn("the value “%s” of TAKEAWAY_SPEED should be 0 or a number from 0.01 "
                              "to 1000; the run goes at the normal speed" % value, r.stderr.decode())
        for value in ("0", "20", "0.5e2", "1000"):
            with self.subTest(value=value):
                r = self.run_probe(SDL_VIDEODRIVER="dummy", TAKEAWAY_SPEED=value)
                self.assertEqual((r.returncode, r.stderr), (0, b""))


if __name__ == "__main__":
    PROBE, HELPER = sys.argv[1], sys.argv[2]
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:], verbosity=2)
