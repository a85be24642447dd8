#!/usr/bin/env python3
"""The pictures are read anew at the start of every tick: a house picture
removed and a rider picture cut short during tick 0 still show until that tick
ends; from tick 1 on each is the single black pixel of a picture that cannot
be read, drawn wherever the picture would be."""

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
            rider = os.path.join(s.folder, "Rider4.vzk")
            with open(rider, "rb") as f:
                head = f.read(os.path.getsize(rider) // 2)
            with open(rider, "wb") as f:
                f.write(head)
            s.resume()
            for n in hold[1:]:
                s.wait_held(n)
                cls.shots[n] = s.screenshot()
                s.resume()
            cls.status = s.wait_exit()

    def house_cells(self, n):
        shot = self.shots[n]
        return [shot.crop(80 * j, 80 * i, 40, 40) for i in range(9) for j in range(9)]

    def test_the_tick_that_loaded_them_keeps_them(self):
        house = self.pics["House2.vzk"]
        for k, cell in enumerate(self.house_cells(LATER_IN_TICK)):
            self.assertTrue(cell.data == house.data, "house %d" % k)
        rider = self.pics["Rider4.vzk"]
        self.assertTrue(self.shots[LATER_IN_TICK].crop(370, 330, 20, 20).data == rider.data)

    def test_later_ticks_draw_one_black_pixel(self):
        want = harness.blank(40, 40)
        want.paste(0, 0, harness.Picture(1, 1, b"\0\0\0"))
        for k, cell in enumerate(self.house_cells(NEXT_TICK)):
            self.assertTrue(cell.data == want.data, "house %d" % k)
        # Rider 0 is 21 steps up the road from (370, 330), riders 1 and 2 idle there.
        shot = self.shots[NEXT_TICK]
        for x, y in [(370, 309), (370, 330)]:
            self.assertEqual(shot.pixel(x, y), (0, 0, 0), "a rider's pixel at (%d, %d)" % (x, y))
            self.assertEqual(shot.pixel(x + 1, y), harness.rgb(0xFFFFFF))
            self.assertEqual(shot.pixel(x, y + 1), harness.rgb(0xFFFFFF))
        self.assertEqual(self.status, 0)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
