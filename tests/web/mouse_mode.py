#!/usr/bin/python3
"""Mouse mode in the page, with the canvas scaled down by CSS: Selenium's
pointer actions drag from house to house, click one house, drag from the town
onto the status panel and out of the canvas altogether. Each press and
release prints the desktop's line in client pixels, and each accepted drag is
placed in the tick after the one that took it. The first drag comes during
the start-up logo and waits in the queue for the first tick.
"""

import math
import re
import unittest

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.support.ui import Select

import browser


def surface_width():
    return browser.shared()["width"]


def surface_height():
    return browser.shared()["height"]

# (press, release) in client pixels, whether the order is taken, and why not
# as the program's takeaway-drag event says.
DRAGS = [
    ((100, 180), (500, 420), True, None),          # house (4, 2) to house (10, 12)
    ((260, 260), (260, 260), True, None),          # a click: the same house twice
    ((620, 100), (800, 300), False, "not-house"),  # onto the panel: column 20 is no house
    ((300, 500), (400, 800), False, "not-house"),  # released below the canvas, still reported
]

# Every takeaway-drag event's detail, kept from the page's first script on.
KEEP_DRAGS = ("window.takeawayDrags = [];"
              "addEventListener('takeaway-drag', (e) => takeawayDrags.push(e.detail));")


class MouseMode(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Too narrow for 1 x beside or above the report: the page scales it down.
        cls.browser = b = browser.Browser(width=820, height=1000)
        # Every takeaway-tick event's detail, kept from the page's first script on.
        b.add_init_script("window.takeawayTicks = [];"
                          "addEventListener('takeaway-tick', (e) => takeawayTicks.push(e.detail));")
        b.add_init_script(KEEP_DRAGS)
        b.open("?mode=mouse&speed=1")
        # The window is open once the kit has titled it; the logo plays then,
        # and the first drag comes during it, to wait in the queue.
        b.wait(lambda: b.js("return document.title") == "takeaway", "the window")
        rect = b.js("const r = document.getElementById('screen').getBoundingClientRect();"
                    "return [r.left, r.top, r.width, r.height];")
        cls.rect = rect
        cls.expected = []
        for i, (press, release, taken, _) in enumerate(DRAGS):
            down, up = cls.viewport(press), cls.viewport(release)
            actions = ActionChains(b.driver).w3c_actions
            actions.pointer_action.move_to_location(*down)
            actions.pointer_action.pointer_down()
            actions.pointer_action.move_to_location(*up)
            actions.pointer_action.pointer_up()
            actions.perform()
            cls.expected.append((cls.client(down), cls.client(up), taken))
            if i == 0:
                cls.first_drag_state = b.state()
                cls.report_after_first_drag = b.report()
                Select(b.driver.find_element("id", "speed")).select_by_visible_text("4 ×")
        b.wait(lambda: b.report().count("mouse up") == len(DRAGS), "every release")
        # The list had the focus; the presses gave it to the canvas and its keys.
        ActionChains(b.driver).send_keys("+").perform()
        cls.speed_after_key = b.wait(
            lambda: Select(b.driver.find_element("id", "speed")).first_selected_option.text
            == "8 ×", "the key for faster", 5)
        # Two more reports: the tick that places the last orders has been shown.
        ticks = b.report().count("时间：")
        b.wait(lambda: b.report().count("时间：") >= ticks + 2, "two more ticks")
        cls.out = b.report()
        cls.ticks = b.js("return takeawayTicks")
        cls.drags = b.js("return takeawayDrags")

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()

    @classmethod
    def viewport(cls, client):
        """A viewport point (whole CSS pixels) over the client pixel."""
        left, top, width, height = cls.rect
        return (round(left + client[0] * width / surface_width()),
                round(top + client[1] * height / surface_height()))

    @classmethod
    def client(cls, point):
        """The client pixel a viewport point maps to: the nearest one."""
        left, top, width, height = cls.rect
        return (math.floor((point[0] - left) * surface_width() / width + 0.5),
                math.floor((point[1] - top) * surface_height() / height + 0.5))

    def test_a_drag_during_the_logo_waits_for_the_first_tick(self):
        self.assertEqual(self.first_drag_state, "running")
        self.assertNotIn("时间：", self.report_after_first_drag, "made before the first report")
        down, up, _ = self.expected[0]
        first_tick = self.out.split("时间：")[0]
        self.assertTrue(first_tick.startswith("mouse down: %d, %d\nmouse up: %d, %d\n" % (down + up)),
                        "printed first, during tick 0")

    def test_a_press_on_the_canvas_gives_it_the_keys(self):
        self.assertTrue(self.speed_after_key)

    def test_canvas_is_scaled_down(self):
        self.assertLess(self.rect[2], surface_width() * 0.9)
        self.assertAlmostEqual(self.rect[2] / self.rect[3], surface_width() / surface_height(), places=2)

    def test_each_press_and_release_prints_its_client_pixel(self):
        want = []
        for down, up, _ in self.expected:
            want += ["mouse down: %d, %d" % down, "mouse up: %d, %d" % up]
        got = [line for line in self.out.split("\n") if line.startswith("mouse ")]
        self.assertEqual(got, want)
        self.assertGreater(self.expected[3][1][1], surface_height(), "the release below the canvas")

    def test_each_release_tells_the_page_whether_it_took_an_order_and_why_not(self):
        want = [{"taken": taken, "why": why, "at": "%d, %d" % up}
                for (_, up, taken), (_, _, _, why) in zip(self.expected, DRAGS)]
        self.assertEqual(self.drags, want)

    def test_accepted_drags_are_placed_in_the_next_tick(self):
        # Lines printed during tick t come before report t; its orders count
        # from report t + 1 on.
        segments = self.out.split("时间：")
        taken = iter(t for _, _, t in self.expected)
        placed_by = []  # accepted orders so far, after each tick's lines
        count = 0
        for seg in segments:
            for line in seg.split("\n"):
                if line.startswith("mouse up"):
                    count += next(taken)
            placed_by.append(count)
        for tick, seg in enumerate(segments[1:]):
            accepted = int(re.search(r"接单数：(\d+)", seg).group(1))
            with self.subTest(tick=tick):
                want = placed_by[tick - 1] if tick > 0 else 0
                self.assertEqual(accepted, want)
        self.assertEqual(count, 2)

    def test_each_tick_event_counts_the_orders_taken_so_far(self):
        # The tick in which each accepted drag was taken: the report before
        # which its release line was printed.
        taken = iter(t for _, _, t in self.expected)
        taken_in = [tick for tick, seg in enumerate(self.out.split("时间："))
                    for line in seg.split("\n") if line.startswith("mouse up") and next(taken)]
        reports = self.out.count("时间：")
        self.assertGreaterEqual(len(self.ticks), reports)
        for t, event in enumerate(self.ticks[:reports]):
            with self.subTest(tick=t):
                so_far = [tick for tick in taken_in if tick <= t]
                self.assertEqual(event["time"], t)
                self.assertEqual(event["orders_total"], len(so_far))
                self.assertEqual(event["last_time"], so_far[-1] if so_far else None)
                self.assertFalse(event["ended"])
        self.assertEqual(len(taken_in), 2)


class Chord(unittest.TestCase):
    @browser.only_in_chromium("WebKitGTK's driver presses no second button while one is held")
    def test_a_second_button_during_a_drag_is_a_press_and_a_release(self):
        # The browser tells a button pressed while another is held as a move;
        # the desktop's window gets a press and a release for it, and so must
        # the program here.
        from selenium.webdriver.common.actions.mouse_button import MouseButton
        with browser.Browser() as b:
            b.add_init_script(KEEP_DRAGS)
            b.open("?mode=mouse&speed=1")
            b.wait(lambda: b.js("return document.title") == "takeaway", "the window")
            actions = ActionChains(b.driver).w3c_actions
            actions.pointer_action.move_to(b.driver.find_element("id", "screen"))
            actions.pointer_action.pointer_down(MouseButton.LEFT)
            actions.pointer_action.pointer_down(MouseButton.RIGHT)
            actions.pointer_action.pointer_up(MouseButton.RIGHT)
            actions.pointer_action.pointer_up(MouseButton.LEFT)
            actions.perform()
            b.wait(lambda: b.report().count("mouse up") == 2, "both releases")
            lines = [re.sub(r":.*", "", l) for l in b.report().splitlines() if l.startswith("mouse")]
            drags = b.js("return takeawayDrags")
        self.assertEqual(lines, ["mouse down", "mouse down", "mouse up", "mouse up"])
        # The second release follows the first with no press between them.
        self.assertEqual([d["why"] for d in drags[1:]], ["no-press"])
        self.assertFalse(drags[1]["taken"])


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
