#!/usr/bin/python3
"""The page as a person sees it, at four viewports, in both languages and in
every state a person meets: the start screen, a run, the pause, help, the
banner at the prompt, a refused file, and mouse mode with every button it
has enabled. In each: no element that is hidden (by its attribute or an
ancestor's) has a drawn box; the document has no horizontal scroll; every
control's box is inside its panel and its text is not cut; the banner sits
inside the canvas on whole words, clear of the prompt; and axe-core (the
web build's npm install, put into the page here) finds no violation of its
default rules. One browser serves every viewport and language of a state.
"""

import os
import sys
import unittest

from selenium.webdriver.common.action_chains import ActionChains

import browser
import layout

LANGUAGES = ("zh", "en")
REFUSED = "1 0 2 5 10 12\n"  # column 5 is a road
WORKED_EXAMPLE = layout.WORKED_EXAMPLE

# Every fault of what is drawn, as a list of texts naming the element.
FAULTS = r"""
const faults = [];
const name = (e) => e.id ? '#' + e.id : e.tagName.toLowerCase() +
    (e.className && typeof e.className === 'string' ? '.' + e.className.split(' ')[0] : '') +
    (e.parentElement && e.parentElement.id ? ' in #' + e.parentElement.id : '');
const box = (r) => [r.left, r.top, r.right, r.bottom].map(Math.round).join(',');
const drawn = (e) => {
  const s = getComputedStyle(e), r = e.getBoundingClientRect();
  return s.display !== 'none' && s.visibility !== 'hidden' && r.width > 0 && r.height > 0;
};
const inside = (r, p) => r.left >= p.left - 0.5 && r.right <= p.right + 0.5 &&
                         r.top >= p.top - 0.5 && r.bottom <= p.bottom + 0.5;

// Hidden by an attribute, its own or an ancestor's, yet drawn: the outermost only.
const wrongly = new Set();
for (const e of document.body.querySelectorAll('[hidden], [hidden] *'))
  if (drawn(e)) {
    wrongly.add(e);
    if (!wrongly.has(e.parentElement))
      faults.push('hidden but drawn: ' + name(e) + ' at ' + box(e.getBoundingClientRect()));
  }

const doc = document.documentElement;
if (doc.scrollWidth > innerWidth)
  faults.push('the document is ' + doc.scrollWidth + ' wide in ' + innerWidth);

// Every control in sight: inside its panel and the viewport, its text whole.
const viewport = {left: 0, top: -Infinity, right: doc.clientWidth, bottom: Infinity};
for (const e of document.querySelectorAll('button, select, input, label')) {
  if (e.closest('[hidden]') || !drawn(e))
    continue;
  const r = e.getBoundingClientRect();
  const panel = e.closest('#help, #start, #notice, #pace, #tools, #side, #stage');
  if (panel && !inside(r, panel.getBoundingClientRect()))
    faults.push(name(e) + ' ' + box(r) + ' outside its panel ' + name(panel) + ' ' +
                box(panel.getBoundingClientRect()));
  if (!inside(r, viewport))
    faults.push(name(e) + ' ' + box(r) + ' outside the viewport');
  // A text field scrolls its text by design; a number field is short.
  if (e.tagName !== 'LABEL' && !(e.tagName === 'INPUT' && e.type === 'text') &&
      e.scrollWidth > e.clientWidth)
    faults.push(name(e) + ' cut: its text ' + e.scrollWidth + ' wide in ' + e.clientWidth);
}

// The panel's other parts stay in it too (the chart's insides are the library's).
const side = document.getElementById('side').getBoundingClientRect();
for (const e of document.querySelectorAll('#side > *, #tools > *'))
  if (!e.closest('[hidden]') && drawn(e) && !inside(e.getBoundingClientRect(), {
        left: side.left, right: side.right, top: -Infinity, bottom: Infinity}))
    faults.push(name(e) + ' ' + box(e.getBoundingClientRect()) + ' out of the side panel');

// The signs over the canvas: inside it, their words whole, clear of the prompt.
const canvas = document.getElementById('screen').getBoundingClientRect();
const lineTops = (e) => {
  const range = document.createRange();
  range.selectNodeContents(e);
  return new Set([...range.getClientRects()].map((q) => Math.round(q.top))).size;
};
for (const id of ['banner', 'paused', 'notice']) {
  const e = document.getElementById(id);
  if (!e || e.closest('[hidden]') || !drawn(e))
    continue;
  const r = e.getBoundingClientRect();
  if (!inside(r, canvas))
    faults.push('#' + id + ' ' + box(r) + ' outside the canvas ' + box(canvas));
  for (const part of e.querySelectorAll('#banner strong, #banner .part'))
    if (lineTops(part) > 1)
      faults.push('#' + id + ': "' + part.textContent + '" broken over lines');
  const prompt = document.getElementById('prompt');
  const p = prompt.getBoundingClientRect();
  if (!prompt.hidden && drawn(prompt) && r.left < p.right && p.left < r.right &&
      r.top < p.bottom && p.top < r.bottom)
    faults.push('#' + id + ' covers the prompt');
}
return faults;
"""

# Resolves once the layout has followed a resize or a change of language.
SETTLED = ("const done = arguments[arguments.length - 1];"
           "requestAnimationFrame(() => requestAnimationFrame(() => done(true)));")


def axe_source():
    path = os.path.join(browser.SITE, "..", "npm", "node_modules", "axe-core", "axe.min.js")
    with open(path) as f:
        return f.read()


def violations(b):
    """axe-core's violations of its default rules, as 'rule: target, ...'."""
    if not b.js("return typeof axe === 'object'"):
        b.js(axe_source() + "\n;window.axe = axe;")
    found = b.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {resultTypes: ['violations']}).then("
        "  (r) => done(r.violations.map((v) => v.id + ': ' +"
        "      v.nodes.map((n) => n.target.join(' ')).join(', '))),"
        "  (e) => done(['axe failed: ' + e]));")
    return found


class Looks(browser.OneBrowser):
    def language(self, lang):
        b = self.browser
        if b.js("return document.documentElement.lang") != lang:
            b.js("document.getElementById('lang').click()")  # no pointer: help stays open
        self.assertEqual(b.js("return document.documentElement.lang"), lang)

    def look(self, state, ready=None):
        """Every check at every viewport and language, in the state on the
        page now; ready() says the state still holds. Prints a line a view."""
        b = self.browser
        faults = []
        for size in layout.VIEWPORTS:
            b.resize(*size)
            if b.viewport() != list(size):
                print("  %-8s %4dx%-4d  not in %s: its window is %s at least"
                      % (state, size[0], size[1], browser.ENGINE, b.viewport()), file=sys.stderr)
                continue
            for lang in LANGUAGES:
                self.language(lang)
                b.driver.execute_async_script(SETTLED)
                found = b.js(FAULTS)
                axe = violations(b)
                if ready:
                    self.assertTrue(ready(), "still %s" % state)
                hidden = sum(f.startswith("hidden but drawn") for f in found)
                wide = sum(f.startswith("the document is") for f in found)
                print("  %-8s %4dx%-4d %s: overflow %d, hidden boxes %d, other %d, axe %d"
                      % (state, size[0], size[1], lang, wide, hidden,
                         len(found) - hidden - wide, len(axe)), file=sys.stderr)
                faults += ["%dx%d %s: %s" % (size[0], size[1], lang, f) for f in found + axe]
        self.language(self.first_language)
        self.assertEqual(faults, [], "%s:\n  %s" % (state, "\n  ".join(faults)))

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.first_language = None

    def setUp(self):
        b = self.browser
        b.resize(*layout.VIEWPORTS[0])
        if self.first_language is None:
            b.open()
            type(self).first_language = b.js("return document.documentElement.lang")

    def open_demo(self):
        b = self.browser
        b.open("?orders=sales.txt&speed=1")
        b.wait(lambda: b.report().count("时间：") >= 1, "the first report")

    def test_start_screen(self):
        b = self.browser
        b.open()
        b.wait_state("idle")
        self.look("start", lambda: b.state() == "idle")

    def test_running_paused_and_help(self):
        b = self.browser
        self.open_demo()
        self.look("running", lambda: b.state() == "running")
        b.driver.find_element("id", "pause").click()
        b.wait(lambda: b.js("return !document.getElementById('paused').hidden"), "the pause sign")
        self.look("paused")
        b.driver.find_element("id", "pause").click()
        b.driver.find_element("id", "help-button").click()
        b.wait(lambda: b.js("return !document.getElementById('help').hidden"), "help")
        self.look("help", lambda: b.js("return !document.getElementById('help').hidden"))

    def test_banner_at_the_prompt(self):
        b = self.browser
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
        b.wait_state("waiting-key")
        self.look("banner", lambda: b.state() == "waiting-key")
        b.press_key()

    def test_refused_file(self):
        b = self.browser
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", REFUSED))
        b.wait_state("refused")
        self.look("refused")

    def test_mouse_mode_with_every_button_enabled(self):
        b = self.browser
        b.open("?mode=mouse&speed=4")
        b.wait(lambda: b.report().count("时间：") >= 1, "the first report")
        b.driver.find_element("id", "pause").click()
        b.wait(lambda: b.js("return !document.getElementById('step').disabled"), "step")
        b.driver.find_element("id", "share").click()  # no orders yet: its note
        ActionChains(b.driver).move_to_element(b.driver.find_element("id", "screen")).perform()
        off = b.js("return [...document.querySelectorAll('#side button, #stage button')]"
                   ".filter(e => !e.closest('[hidden]') && e.disabled && e.id !== 'seek-go').map(e => e.id)")
        self.assertEqual(off, [], "every button of mouse mode enabled")
        self.look("mouse")


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
