#!/usr/bin/env python3
"""Hostile pictures and fonts against the real program in its window.

Every picture that cannot be read (missing, empty, cut short, not a picture,
too large to be taken: 5000 x 5000, a header of any format claiming
23000 x 23000, an SVG, a FIFO) draws as one black pixel wherever the picture
would be, and the run goes on to its normal end with every report; standard
error gets one line for each such picture in the whole run, naming it and
its folder. A house picture replaced while the program runs shows from the
next tick; one whose problem changes during the run is said again each time. Without any font, or with a Latin one only,
the panel loses its glyphs or gets a substitute face, and nothing else changes.

The order "1 0 2 4 10 12": riders 1 and 2 idle at (370, 330); rider 0 stops
beside the restaurant (2, 4) in tick 6 (heart at (165, 85)) and delivers to
(10, 12) in tick 13 (tick at (485, 405)), the last tick.
"""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest

import hostile
import harness
from harness import frame_number

SALES = "1 0 2 4 10 12\n"
TICK1, PICKUP, DELIVERY = frame_number(1, 0, 60), frame_number(6, 0, 60), frame_number(13, 0, 10)
WHITE, BLACK = (255, 255, 255), (0, 0, 0)
PANEL = (760, 160, 200, 400)

# Where the one-pixel pictures lie at each held frame: the 81 houses, the
# idle riders' sprite and the frame's marker (rider 0 moves and is left out).
HOUSES = [(80 * j, 80 * i) for i in range(9) for j in range(9)]
DOTS = {
    TICK1: HOUSES + [(370, 330)],
    PICKUP: HOUSES + [(165, 85), (370, 330)],
    DELIVERY: HOUSES + [(485, 405), (370, 330)],
}

HUGE = None  # a 5000 x 5000 PNG, made once


def huge_png():
    global HUGE
    if HUGE is None:
        HUGE = hostile.png(5000, 5000, (0, 160, 0))
    return HUGE


# Headers that claim 23000 x 23000 pixels, a few dozen bytes each: a decoder
# that believes them before checking the size allocates 1.5 GB every tick.
BIG = 23000
BOMBS = {
    "PPM bomb": b"P6\n%d %d\n255\n" % (BIG, BIG),
    "SVG": b'<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d"/>\n' % (BIG, BIG),
    "JPEG bomb": (b"\xff\xd8"  # start, then a baseline frame of 3 components
                  + b"\xff\xc0" + struct.pack(">HBHHB", 17, 8, BIG, BIG, 3)
                  + b"\x01\x22\x00\x02\x11\x00\x03\x11\x00" + b"\xff\xd9"),
    "BMP bomb": (b"BM" + struct.pack("<IHHI", 54, 0, 0, 54)
                 + struct.pack("<IiiHHIIiiII", 40, BIG, BIG, 1, 24, 0, 0, 0, 0, 0, 0)),
    "GIF bomb": (b"GIF89a" + struct.pack("<HHBBB", BIG, BIG, 0, 0, 0)
                 + b"," + struct.pack("<HHHHB", 0, 0, BIG, BIG, 0) + b"\x02\x02\x44\x01\x00;"),
}


# Pictures a fuzzer found, or built to their shape, on which the decoder's
# stb copied to a null pointer: the seeds of the picture fuzz target.
FOUND = ("png-empty-idat-cut-short.png", "png-empty-idat-after-data.png",
         "png-length-past-2-31.png")


def found(name):
    with open(os.path.join(harness.SOURCE, "fuzz", "corpus", "picture", name), "rb") as f:
        return f.read()


def spoil(how):
    """A prepare step that spoils all four pictures alike."""
    def prepare(folder):
        for name in harness.PICTURES:
            path = os.path.join(folder, name)
            if how in ("missing", "FIFO"):
                os.remove(path)
                if how == "FIFO":  # no writer ever comes: opening it must not wait
                    os.mkfifo(path)
                else:
                    # A link to nowhere: a folder that holds none of the four
                    # names would take the installed set instead.
                    os.symlink("nowhere", path)
                continue
            with open(path, "rb") as f:
                data = f.read()
            data = {**BOMBS,
                    "empty": b"",
                    "truncated": data[:len(data) // 2],
                    "not a picture": b"House, rider, tick and heart: words, not pixels.\n" * 20,
                    "huge": huge_png(),
                    **{name: found(name) for name in FOUND}}[how]
            with open(path, "wb") as f:
                f.write(data)
    return prepare


def run(holds, prepare=None, env=None, at_hold=None, program_env=None):
    """Runs the program to its end, taking a shot at every held frame; at_hold
    (session, frame) runs at each before the shot."""
    shots = {}
    with hostile.Session(sales=SALES, hold=sorted(holds), prepare=prepare, env=env,
                         program_env=program_env) as s:
        for n in sorted(holds):
            s.wait_held(n)
            if at_hold:
                at_hold(s, n)
            shots[n] = s.screenshot()
            s.resume()
        status = s.wait_exit()
        s.wait_err_closed()
        return shots, status, s.output(), s.complaints(), os.path.realpath(s.folder)


def ink(shot, box):
    """The pixels of a box that are not white background."""
    x0, y0, w, h = box
    white = bytes(WHITE) * w
    count = 0
    for y in range(y0, y0 + h):
        row = shot.data[3 * (y * shot.width + x0):3 * (y * shot.width + x0 + w)]
        if row != white:
            count += sum(row[3 * i:3 * i + 3] != bytes(WHITE) for i in range(w))
    return count


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.reports = hostile.batch_reports(SALES)

    def assert_normal_end(self, status, out, complaints, refused=(), folder=None):
        """refused: the pictures that each get their one line on standard error."""
        self.assertEqual(status, 0)
        self.assertEqual(out, self.reports + harness.PROMPT + b"\n", "every report, then the prompt")
        self.assertEqual(len(complaints), len(refused), complaints)
        for name in refused:
            said = [l for l in complaints if "“%s”" % name in l]
            self.assertEqual(len(said), 1, "%s once in %s" % (name, complaints))
            self.assertIn("（文件夹 %s）" % folder, said[0])

    def test_unreadable_pictures_draw_one_black_pixel(self):
        for how in ("missing", "empty", "truncated", "not a picture", "huge", "FIFO", *BOMBS, *FOUND):
            with self.subTest(how):
                shots, status, out, complaints, folder = run(DOTS, prepare=spoil(how))
                for n, dots in DOTS.items():
                    shot = shots[n]
                    for x, y in dots:
                        self.assertEqual(shot.pixel(x, y), BLACK, "frame %d: (%d, %d)" % (n, x, y))
                        self.assertEqual(shot.pixel(x + 1, y), WHITE, "frame %d: right of (%d, %d)" % (n, x, y))
                        self.assertEqual(shot.pixel(x, y + 1), WHITE, "frame %d: below (%d, %d)" % (n, x, y))
                    # The town is white but for the dots (and rider 0's): nothing else drawn.
                    self.assertLessEqual(ink(shot, (0, 0, 720, 690)), len(dots) + 1, "frame %d" % n)
                self.assert_normal_end(status, out, complaints, harness.PICTURES, folder)

    def test_a_picture_replaced_while_running_shows_from_the_next_tick(self):
        swap, same_tick, next_tick = frame_number(2, 0, 10), frame_number(2, 1, 100), frame_number(3, 0, 10)
        blue = (40, 60, 200)

        def replace(s, n):
            if n == swap:
                new = os.path.join(s.folder, "House2.new")
                with open(new, "wb") as f:
                    f.write(hostile.png(40, 40, blue))
                os.replace(new, os.path.join(s.folder, "House2.vzk"))

        shots, status, out, complaints, _ = run([swap, same_tick, next_tick], at_hold=replace)
        house = harness.read_png(os.path.join(harness.SOURCE, "assets", "House2.vzk"))
        for i in range(9):
            for j in range(9):
                self.assertEqual(shots[same_tick].crop(80 * j, 80 * i, 40, 40).data, house.data,
                                 "the tick that loaded it keeps the old house (%d, %d)" % (i, j))
                self.assertEqual(shots[next_tick].pixel(80 * j, 80 * i), blue)
                self.assertEqual(shots[next_tick].pixel(80 * j + 39, 80 * i + 39), blue)
                self.assertEqual(shots[next_tick].pixel(80 * j + 40, 80 * i), WHITE, "the road beside it")
        self.assert_normal_end(status, out, complaints)

    def test_a_picture_that_fails_in_two_ways_is_reported_each_time(self):
        # Cut short from the start, words, mended, words again: three
        # problems in one run, each said once as it appears.
        frames = [frame_number(t, 0, 10) for t in (2, 4, 6)]
        house = os.path.join(harness.SOURCE, "assets", "House2.vzk")
        with open(house, "rb") as f:
            good = f.read()
        words = b"House, rider: words.\n"
        states = dict(zip(frames, (words, good, words)))

        def cut(folder):
            with open(os.path.join(folder, "House2.vzk"), "wb") as f:
                f.write(good[:len(good) // 2])

        def replace(s, n):
            new = os.path.join(s.folder, "House2.new")
            with open(new, "wb") as f:
                f.write(states[n])
            os.replace(new, os.path.join(s.folder, "House2.vzk"))

        shots, status, out, complaints, folder = run(frames, prepare=cut, at_hold=replace)
        self.assertEqual(status, 0)
        self.assertEqual(out, self.reports + harness.PROMPT + b"\n")
        prefix = "图片 “House2.vzk” 无法使用（文件夹 %s）：" % folder
        not_taken = prefix + "不是能读取的图片（可读 PNG、GIF、BMP、PPM/PGM）"
        self.assertEqual(complaints, [prefix + "文件不完整（图片数据被截断）", not_taken, not_taken])


def latin_font():
    """A font file that has Latin letters and no Chinese, or None."""
    def files(pattern):
        done = subprocess.run(["fc-list", pattern, "file"], capture_output=True, text=True)
        return {l.strip().rstrip(":") for l in done.stdout.splitlines() if l.strip()}
    latin = sorted(f for f in files(":lang=en") - files(":lang=zh-cn")
                   if f.endswith((".ttf", ".otf")))
    return latin[0] if latin else None


class Fonts(unittest.TestCase):
    def run_with_fonts(self, font_files):
        folder = tempfile.mkdtemp(prefix="takeaway-fonts-")
        try:
            fonts = os.path.join(folder, "fonts")
            os.makedirs(fonts)
            for f in font_files:
                shutil.copy(f, fonts)
            conf = hostile.font_config(folder, [fonts] if font_files else [])
            shots, status, out, complaints, _ = run([TICK1], env={"FONTCONFIG_FILE": conf,
                                                               "FONTCONFIG_PATH": None})
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        self.assertEqual(status, 0)
        self.assertEqual(out, hostile.batch_reports(SALES) + harness.PROMPT + b"\n")
        self.assertEqual(complaints, [], "nothing on standard error")
        return shots[TICK1]

    def test_no_font_at_all_draws_no_glyphs(self):
        shot = self.run_with_fonts([])
        self.assertEqual(ink(shot, PANEL), 0, "an empty panel")
        self.assertEqual(shot.pixel(0, 0), harness.read_png(
            os.path.join(harness.SOURCE, "assets", "House2.vzk")).pixel(0, 0), "the town is drawn")

    def test_fontconfig_that_fails_to_start_is_said_once(self):
        shim = os.path.join(harness.BUILD, "tests", "hardening", "libno_fontconfig.so")
        asan = os.environ.get("ASAN_OPTIONS", "")
        shots, status, out, complaints, _ = run([TICK1, DELIVERY], env={
            "LD_PRELOAD": shim, "ASAN_OPTIONS": asan + ":verify_asan_link_order=0"})
        self.assertEqual(status, 0)
        self.assertEqual(out, hostile.batch_reports(SALES) + harness.PROMPT + b"\n")
        self.assertEqual(complaints, ["无法使用字体（fontconfig 无法初始化），窗口中不显示文字"])
        for n, shot in shots.items():
            self.assertEqual(ink(shot, PANEL), 0, "frame %d: an empty panel" % n)
        _, _, _, complaints, _ = run([TICK1], env={
            "LD_PRELOAD": shim, "ASAN_OPTIONS": asan + ":verify_asan_link_order=0"},
            program_env={"LC_MESSAGES": harness.EN})
        self.assertEqual(complaints, ["fonts cannot be used (fontconfig cannot start); the window "
                                      "shows no text"])

    def test_a_latin_face_stands_in(self):
        font = latin_font()
        if font is None:
            self.skipTest("no Latin-only font installed")
        shot = self.run_with_fonts([font])
        # "Tamsik" in the credit line, and the digits of the counters.
        self.assertGreater(ink(shot, (760, 160, 80, 25)), 50, "the credit line's Latin letters")
        self.assertGreater(ink(shot, PANEL), 500)


if __name__ == "__main__":
    hostile.take_arguments()
    unittest.main()
