#!/usr/bin/python3
"""The page on four screens (inner viewports of a 1280 x 800 and a 1024 x 768
laptop less the browser's bars, a phone, a large screen): during a run the
whole canvas and the pace controls are in sight without scrolling; the start
screen and the prompt at the end work on the phone, in both languages.
"""

import unittest

import browser

VIEWPORTS = [(1280, 650), (1024, 640), (390, 660), (1600, 1200)]
PHONE = (390, 660)
WORKED_EXAMPLE = "1 0 2 4 10 12\n"

RECT = ("const r = arguments[0].getBoundingClientRect();"
        "return [r.left, r.top, r.right, r.bottom];")
# The distinct line boxes of an element's text.
LINES = ("const range = document.createRange(); range.selectNodeContents(arguments[0]);"
         "return new Set([...range.getClientRects()].map(r => Math.round(r.top))).size;")


class Layout(browser.OneBrowser):
    def resize(self, size):
        self.browser.resize(*size)
        got = self.browser.viewport()
        if got != list(size) and browser.ENGINE != "chromium":
            self.skipTest("%s's window cannot be made %d pixels wide (%d at least)"
                          % (browser.ENGINE, size[0], got[0]))
        self.assertEqual(got, list(size))

    def rect(self, id):
        return self.browser.js(RECT, self.browser.driver.find_element("id", id))

    def assertInSight(self, id, size):
        """Inside the viewport of SIZE, less its scroll bar if it has one."""
        size = (min(size[0], self.browser.js("return document.documentElement.clientWidth")),
                size[1])
        left, top, right, bottom = self.rect(id)
        self.assertGreaterEqual(left, 0, id)
        self.assertGreaterEqual(top, 0, id)
        self.assertLessEqual(right, size[0], "%s within the width" % id)
        self.assertLessEqual(bottom, size[1], "%s within the height" % id)

    def test_canvas_and_pace_controls_in_sight_during_a_run(self):
        b = self.browser
        for size in VIEWPORTS:
            with self.subTest(size=size):
                self.resize(size)
                b.open("?orders=sales.txt&speed=1")
                b.wait(lambda: b.js("return document.title").startswith("takeaway"), "the window")
                self.assertEqual(b.js("return [scrollX, scrollY]"), [0, 0])
                for id in ("screen", "pause", "speed"):
                    self.assertInSight(id, size)
                left, top, right, bottom = self.rect("screen")
                width, height = right - left, bottom - top
                self.assertAlmostEqual(width / height, 1000 / 690, places=2)
                if width >= 1000:
                    self.assertEqual(width % 1000, 0, "whole multiples when there is room")
                # Scaled to what the window gives: the next whole multiple,
                # or a quarter more below 1 x, would not fit its width less
                # the margins, or its height.
                grown = width + 1000 if width >= 1000 else width * 1.25
                self.assertTrue(grown > size[0] - 24 or grown * 690 / 1000 > size[1],
                                "%dx%d canvas in %s" % (width, height, size))

    def test_start_screen_and_prompt_work_on_a_phone(self):
        b = self.browser
        self.resize(PHONE)
        for language in ("zh", "en"):
            with self.subTest(language):
                b.open()
                b.wait_state("idle")
                if b.js("return document.documentElement.lang") != language:
                    b.driver.find_element("id", "lang").click()
                    # The gallery makes the start screen taller than a phone:
                    # the switch, below it, scrolled the page to itself.
                    b.js("scrollTo(0, 0)")
                self.assertEqual(b.js("return document.documentElement.lang"), language)
                title = b.driver.find_element("css selector", "#start .title")
                self.assertLessEqual(b.js("return arguments[0].scrollWidth - arguments[0].clientWidth",
                                          title), 0, "the title is not cut")
                self.assertInSight("start", (PHONE[0], 10 ** 6))
                hint = b.js(RECT, b.driver.find_element("css selector", "#start .hint"))
                for id in ("demo", "open", "mouse"):
                    button = b.driver.find_element("id", id)
                    self.assertEqual(b.js(LINES, button), 1, "%s on one line" % id)
                    self.assertInSight(id, PHONE)
                    self.assertFalse(overlap(hint, self.rect(id)), "the hint clear of " + id)
                self.assertGreaterEqual(b.js(RECT, title)[1], 0, "the title's top in sight")
                # It runs on below the canvas: see-through, it would show the
                # canvas's edge across the buttons.
                self.assertGreater(self.rect("start")[3], self.rect("screen")[3])
                self.assertRegex(b.js("return getComputedStyle(arguments[0]).backgroundColor",
                                      b.driver.find_element("id", "start")), r"^rgb\(",
                                 "an opaque start screen")
                for id in ("pause", "speed", "lang"):
                    for part in (self.rect("start"), hint):
                        self.assertFalse(overlap(part, self.rect(id)),
                                         "the start screen clear of " + id)
                # The prompt at the end, then 再来一次, in sight.
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
                self.assertEqual(b.wait_state("waiting-key"), "waiting-key")
                self.assertInSight("prompt", PHONE)
                self.assertEqual(b.js(LINES, b.driver.find_element("id", "prompt")), 1)
                b.press_key()
                b.wait_state("ended")
                self.assertInSight("again", PHONE)
        b.driver.find_element("id", "lang").click()  # back to the browser's language


def overlap(a, b):
    return a[0] < b[2] and b[0] < a[2] and a[1] < b[3] and b[1] < a[3]


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
