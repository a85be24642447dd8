#!/usr/bin/env python3
"""File mode with the one order "1 0 2 4 10 12", from start to the key press.

The rider leaves (8, 9) in tick 1, stops beside the restaurant (2, 4) at the
start of tick 6 and delivers to the diner (10, 12) in tick 13, the last tick.
Frames are held on the way and the window is compared with the scene drawn
from the pictures: houses, the three sprites where the frame puts them, the
markers of the first phase only, and the panel's text in its box.
"""

import unittest

import harness
from harness import frame_number

START = (370, 330)  # the sprite of a rider at (8, 9)

# Frame -> rider 0's sprite corner and the markers (picture, corner) it shows.
FRAMES = {
    frame_number(1, 0, 59): ((370, 310), []),    # 20 steps up the road of column 9
    frame_number(1, 1, 119): ((370, 250), []),   # through the crossing (7, 9) to (6, 9)
    frame_number(3, 1, 30): ((359, 130), []),    # at the crossing (3, 9), turning left
    frame_number(6, 0, 60): ((191, 130), [("Love2.vzk", (165, 85))]),  # stop at (2, 4)
    frame_number(6, 1, 60): ((231, 130), []),    # the stop marker is gone
    frame_number(12, 0, 10): ((450, 334), []),   # down column 11 to (10, 11)
    frame_number(13, 0, 10): ((450, 410), [("OK2.vzk", (485, 405))]),  # delivered at (10, 12)
    frame_number(13, 1, 10): ((450, 410), []),
}


LAST = frame_number(13, 1, 119)  # the run's last frame


def dark(p):
    return sum(p) < 3 * 128


class FileMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pics = harness.assets()
        cls.shots = {}
        with harness.Session(sales="1 0 2 4 10 12\n", hold=sorted(FRAMES) + [LAST]) as s:
            for n in sorted(FRAMES) + [LAST]:
                s.wait_held(n)
                cls.shots[n] = s.screenshot()
                s.resume()
            cls.status = s.wait_exit()
            cls.out = s.output()
            cls.expected = s.batch_output()
        # The same run held nowhere: frames come faster than the display's,
        # and the window at the prompt must still show the last one.
        with harness.Session(sales="1 0 2 4 10 12\n", keep_stdin_open=True) as s:
            s.wait_output(harness.PROMPT)
            cls.at_prompt = s.screenshot()

    def test_console_shows_every_report_then_the_prompt(self):
        self.assertEqual(self.status, 0)
        self.assertEqual(self.out, self.expected + harness.PROMPT + b"\n")
        ticks = harness.reports(self.expected)[1:]
        self.assertEqual(len(ticks), 14, "ticks 0 to 13")
        self.assertTrue(ticks[-1].startswith("时间：13\n".encode()))
        self.assertIn("完成数：1；结单：1 ；".encode(), ticks[-1])

    def test_the_prompt_shows_the_last_frame(self):
        # Under the banner that says how the run ended, and only there.
        wrong, _ = harness.outside_sign("BANNER", self.at_prompt, self.shots[LAST])
        self.assertEqual(wrong[:5], [], "%d pixels differ" % len(wrong))
        self.assertTrue(harness.has_sign("BANNER")(self.at_prompt))

    def test_town_shows_houses_sprites_and_first_phase_markers(self):
        for n, (rider0, markers) in FRAMES.items():
            with self.subTest(frame=n):
                want = harness.town(self.pics)
                rider = self.pics["Rider4.vzk"]
                want.paste(*rider0, rider)
                want.paste(*START, rider)  # riders 1 and 2, idle, drawn after rider 0
                for name, corner in markers:
                    want.paste(*corner, self.pics[name])
                got = self.shots[n].crop(0, 0, 720, harness.HEIGHT)
                wrong = got.differences(want)
                self.assertEqual(wrong[:5], [], "%d pixels differ" % len(wrong))

    def test_markers_are_badges_on_their_house(self):
        # A marker is the middle of the house it covers with its symbol on it,
        # so most of the house still shows under it, not a square of its own.
        middle = self.pics["House2.vzk"].crop(5, 5, 30, 30)
        for n, (_, markers) in FRAMES.items():
            for name, corner in markers:
                with self.subTest(frame=n, marker=name):
                    got = self.shots[n].crop(*corner, 30, 30)
                    lost = len(got.differences(middle))
                    self.assertLess(lost, 30 * 30 // 2, "pixels of the house covered")

    def test_panel_text_stays_in_its_box(self):
        for n, shot in self.shots.items():
            with self.subTest(frame=n):
                inside = outside = 0
                for y in range(harness.HEIGHT):
                    for x in range(720, harness.WIDTH):
                        p = shot.pixel(x, y)
                        if 760 <= x < 960 and 160 <= y < 560:
                            inside += dark(p)
                        elif p != harness.rgb(0xFFFFFF):
                            outside += 1
                self.assertGreater(inside, 1000, "dark pixels of the text in the panel box")
                self.assertEqual(outside, 0, "drawn pixels right of the town, outside the box")

    def test_panel_follows_the_tick(self):
        def panel(n):
            return self.shots[n].crop(760, 160, 200, 400).data

        # The same values all through tick 13; the time and the money differ from tick 12.
        self.assertTrue(panel(frame_number(13, 0, 10)) == panel(frame_number(13, 1, 10)),
                        "the panel changes within tick 13")
        self.assertTrue(panel(frame_number(12, 0, 10)) != panel(frame_number(13, 0, 10)),
                        "the panel of tick 13 is that of tick 12")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
