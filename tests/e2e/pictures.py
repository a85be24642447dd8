#!/usr/bin/env python3
"""The pictures are read anew at the start of every tick: a house picture
removed during tick 0 still shows until that tick ends, and from tick 1 on
every house is the single black pixel of a picture that cannot be read."""

import os
import unittest

import harness
from harness import frame_number

REMOVED_AT = frame_number(0, 0, 30)
LATER_IN_TICK = frame_number(0, 1, 60)
NEXT_TICK = frame_number(1, 0, 60)


class Pictures(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.pics = harness.assets()
        cls.shots = {}
        hold = [REMOVED_AT, LATER_IN_TICK, NEXT_TICK]
        with harness.Session(sales="1 0 2 4 10 12\n", hold=hold) as s:
            s.wait_held(REMOVED_AT)
            os.remove(os.path.join(s.folder, "House2.vzk"))
            s.resume()
            for n in hold[1:]:
                s.wait_held(n)
                cls.shots[n] = s.screenshot()
                s.resume()
            cls.status = s.wait_exit()

    def house_cells(self, n):
        shot = self.shots[n]
        return [shot.crop(80 * j, 80 * i, 40, 40) for i in range(9) for j in range(9)]

    def test_the_tick_that_loaded_it_keeps_it(self):
        house = self.pics["House2.vzk"]
        for k, cell in enumerate(self.house_cells(LATER_IN_TICK)):
            self.assertTrue(cell.data == house.data, "house %d" % k)

    def test_later_ticks_draw_one_black_pixel(self):
        want = harness.blank(40, 40)
        want.paste(0, 0, harness.Picture(1, 1, b"\0\0\0"))
        for k, cell in enumerate(self.house_cells(NEXT_TICK)):
            self.assertTrue(cell.data == want.data, "house %d" % k)
        self.assertEqual(self.status, 0)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
