#!/usr/bin/env python3
"""Signs over the frame: the banner at the end of the run, the pause sign and
the help. Each is a box over the last frame shown, and nothing outside it
changes; the frames of the ticks stay exactly as they are, so the sign is
gone with the first frame after it.
"""

import os
import unittest

import harness

G = None  # the view's geometry, read when the test starts
box, has_sign = harness.sign_box, harness.has_sign


def golden(name):
    with open(os.path.join(harness.SOURCE, "tests", "golden", name + ".txt"), "rb") as f:
        sales = f.read()
    with open(os.path.join(harness.SOURCE, "tests", "golden", name + ".out"), "rb") as f:
        ticks = len(harness.reports(f.read())) - 1
    return sales, ticks


def ink_lines(name, shot):
    """The lines of text in a sign as a person sees them: for each band of
    rows with ink (not the sign's fill) inside its border, its top and
    bottom row and its leftmost and rightmost column, in the sign's box."""
    x, y, w, h = box(name)
    fill, b = harness.rgb(G["SIGN_FILL"]), G["SIGN_BORDER"]
    inner = shot.crop(x + b, y + b, w - 2 * b, h - 2 * b)
    rows = []
    for r in range(inner.height):
        ink = [c for c in range(inner.width) if inner.pixel(c, r) != fill]
        rows.append((min(ink) + b, max(ink) + b) if ink else None)
    bands, top = [], None
    for r, ink in enumerate(rows + [None]):
        if ink and top is None:
            top = r
        elif not ink and top is not None:
            cols = [c for c in rows[top:r]]
            bands.append((top + b, r - 1 + b, min(c[0] for c in cols), max(c[1] for c in cols)))
            top = None
    return bands


class Signs(unittest.TestCase):
    def assert_centred(self, name, shot, lines):
        """The sign holds lines lines of text, each centred across the box
        (its margins differ by at most an eighth of its height, and 2 pixels:
        the glyphs' own bearings), and the whole text within the box's
        padding."""
        _, _, w, h = box(name)
        bands = ink_lines(name, shot)
        self.assertEqual(len(bands), lines, "%s: lines of text %s" % (name, bands))
        for top, bottom, left, right in bands:
            self.assertLessEqual(abs(left - (w - 1 - right)), max(2, (bottom - top) // 8),
                                 "%s: the line at rows %d-%d is centred" % (name, top, bottom))
        self.assertGreaterEqual(bands[0][0], G["SIGN_BORDER"] + 4, name + ": room above")
        self.assertLessEqual(bands[-1][1], h - G["SIGN_BORDER"] - 4, name + ": room below")
        return bands

    def assert_only_in(self, name, shot, frame):
        """shot is frame with the sign's box over it, and nothing else changed."""
        outside, inside = harness.outside_sign(name, shot, frame)
        self.assertTrue(inside, "the sign is there")
        self.assertEqual(outside[:5], [], "pixels changed outside the sign")

    def test_banner_over_the_last_frame_says_how_the_run_ended(self):
        titles, causes = {}, {}
        # The cause's lines: a long sentence is broken after its clauses.
        for name, end, colour, cause_lines in (("worked_example", "normal", "END_NORMAL", 1),
                                               ("bankrupt_money", "bankrupt", "END_FAILED", 1),
                                               ("licence_revoked", "revoked", "END_FAILED", 2)):
            sales, ticks = golden(name)
            last = harness.frame_number(ticks - 1, 1, 119)
            with harness.Session(sales=sales, hold=[last], keep_stdin_open=True) as s:
                s.wait_held(last)
                frame = s.screenshot()
                self.assertFalse(has_sign("BANNER")(frame), end + ": no banner in the frame")
                s.resume()
                s.wait_output(harness.PROMPT)
                shot = s.screenshot()
                # The title tells the last tick, as the banner does.
                done = harness.reports(s.output())[-1].decode().split("完成数：")[1].split("；")[0]
                title = "takeaway — 时间 %d，完成 %s/%d" % (ticks - 1, done,
                                                        len(sales.split()) // 6)
                self.assertEqual(s.title(), title, end)
                # No help while the program waits for the key: H answers it.
                s.xdotool("mousemove --window WINDOW 400 300", "key h")
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(s.output().endswith(harness.PROMPT + b"\n"), end)
            self.assertTrue(has_sign("BANNER")(shot), end)
            self.assert_only_in("BANNER", shot, frame)
            # Title, why it ended, four counts and the line that says how to
            # end, each line centred in the box.
            self.assert_centred("BANNER", shot, lines=6 + cause_lines)
            x, y, w, _ = box("BANNER")
            title = shot.crop(x, y, w, G["SIGN_PAD"] + G["BANNER_TITLE_H"])
            colours = set(title.crop(0, r, w, 1).data[i:i + 3]
                          for r in range(title.height) for i in range(0, 3 * w, 3))
            self.assertIn(bytes(harness.rgb(G[colour])), colours, end + ": the title's colour")
            titles[end] = title.data
            # Why it ended, in a sentence of its own below the title.
            cause = shot.crop(x + G["SIGN_PAD"], y + G["SIGN_PAD"] + G["BANNER_TITLE_H"],
                              w - 2 * G["SIGN_PAD"], G["BANNER_CAUSE_H"])
            self.assertIn(bytes(harness.rgb(G["TEXT_BLACK"])), set(
                cause.data[i:i + 3] for i in range(0, len(cause.data), 3)), end + ": a cause")
            causes[end] = cause.data
        self.assertEqual(len(set(titles.values())), 3, "three different titles")
        self.assertEqual(len(set(causes.values())), 3, "three different causes")

    def test_pause_sign_shows_while_paused_and_goes_with_the_next_frame(self):
        sales = "1 0 2 4 10 12\n"
        frame = harness.frame_number(2, 0, 11)  # a rider's sprite steps in the next
        with harness.Session(sales=sales, hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            held = s.screenshot()
            s.resume()
            s.wait_held(frame + 1)
            following = s.screenshot()
            self.assertNotEqual(following.data, held.data, "the next frame moves on")
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            unpaused = s.output()
        with harness.Session(sales=sales, hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            s.xdotool("mousemove --window WINDOW 400 300", "key space")
            title = "takeaway — 暂停 — 时间 2，完成 0/1"
            self.assertEqual(s.title_soon(title), title)
            s.resume()
            shot = s.screenshot_when(has_sign("PAUSE"), "the pause sign")
            self.assert_only_in("PAUSE", shot, held)
            (top, bottom, _, _), = self.assert_centred("PAUSE", shot, lines=1)
            h = box("PAUSE")[3]
            self.assertLessEqual(abs(top - (h - 1 - bottom)), 6, "the word in the middle")
            s.xdotool("mousemove --window WINDOW 400 300", "key space")
            s.wait_held(frame + 1)
            self.assertEqual(s.screenshot().differences(following), [], "the next frame whole")
            s.resume()
            self.assertEqual(s.wait_exit(), 0)
            self.assertEqual(s.output(), unpaused)

    def test_help_pauses_until_a_click_or_key_which_does_nothing_else(self):
        frame = harness.frame_number(1, 0, 11)
        with harness.Session(args=["--mouse"], hold=[frame, frame + 1]) as s:
            s.wait_held(frame)
            held = s.screenshot()
            s.xdotool("mousemove --window WINDOW 400 300", "key h")
            self.assertEqual(s.title_soon("takeaway — 暂停"), "takeaway — 暂停")
            s.resume()
            shot = s.screenshot_when(has_sign("HELP"), "the help")
            self.assert_only_in("HELP", shot, held)
            # The help's text, paragraph by paragraph, within its padding.
            bands = ink_lines("HELP", shot)
            _, _, w, h = box("HELP")
            self.assertGreaterEqual(len(bands), 6, "the help's paragraphs")
            self.assertGreaterEqual(min(b[2] for b in bands), G["SIGN_PAD"] - 2, "left margin")
            self.assertLessEqual(max(b[3] for b in bands), w - G["SIGN_PAD"], "right margin")
            self.assertLessEqual(bands[-1][1], h - G["SIGN_PAD"], "bottom margin")
            # A press on a house would start an order: here it only closes the help.
            s.xdotool("mousemove --window WINDOW 300 300", "click 1")
            s.wait_held(frame + 1)
            self.assertFalse(has_sign("HELP")(s.screenshot()))
            self.assertEqual(s.title_soon("takeaway"), "takeaway")
            s.xdotool("mousemove --window WINDOW 400 300", "key question")
            s.resume()
            s.screenshot_when(has_sign("HELP"), "the help by '?'")
            s.xdotool("mousemove --window WINDOW 400 300", "key a")
            self.assertEqual(s.title_soon("takeaway"), "takeaway")
            s.wait_output_contains("时间：3\n".encode())
            s.close_window()
            self.assertEqual(s.wait_exit(), 0)
            self.assertNotIn(b"mouse", s.output(), "the click made no drag")


if __name__ == "__main__":
    harness.take_arguments()
    G = harness.geometry()
    unittest.main()
