#!/usr/bin/python3
"""The page as a person sees it, at four viewports, in both languages and in
every state a person meets: the start screen with the gallery, a run, a
scenario's notes and a bookmark's jump, the pause, help, the banner at the
prompt, a refused file, mouse mode with every button it has enabled, and the
load experiment with its charts over a run. In each: no element that is
hidden (by its attribute or an ancestor's) has a drawn box; the document has
no horizontal scroll; every control's box is inside its panel and its text
is not cut; the banner sits inside the canvas on whole words, clear of the
prompt; and axe-core (the web build's npm install, put into the page here)
finds no violation of its
default rules. One browser serves every viewport and language of a state.

And what the page promises a person beside that: H and ? open help from the
canvas, which lists every key the canvas takes; a refusal over the canvas in
the page's language with the program's message word for word; the order file
on its way said over the canvas; a page opened from a file that says it must
be served; the focus after a control hides itself; the chart's whole numbers.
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
  const panel = e.closest('#help, #start, #notice, #experiment, #pace, #tools, #side, #stage');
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

// No control drawn over another.
const controls = [...document.querySelectorAll('button, select, input')].filter(
    (e) => !e.closest('[hidden]') && drawn(e));
controls.forEach((e, i) => {
  const r = e.getBoundingClientRect();
  for (const o of controls.slice(i + 1)) {
    const q = o.getBoundingClientRect();
    if (r.left < q.right && q.left < r.right && r.top < q.bottom && q.top < r.bottom)
      faults.push(name(e) + ' ' + box(r) + ' and ' + name(o) + ' ' + box(q) + ' overlap');
  }
});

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
                # WebKitGTK's window has a least width: the phone's layout
                # is looked at there instead.
                print("  %-8s %4dx%-4d  not in %s: %s instead"
                      % (state, size[0], size[1], browser.ENGINE, b.viewport()), file=sys.stderr)
                size = b.viewport()
                self.assertLess(size[0], 600, "still a phone's layout")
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
        # The shortest of the end's sentences, the longest in English and in Chinese.
        golden = lambda name: open(os.path.join(browser.SOURCE, "tests", "golden", name + ".txt")).read()
        for name, sales in (("banner", WORKED_EXAMPLE), ("clock", golden("bankrupt_tick61")),
                            ("licence", open(os.path.join(browser.SOURCE, "scenarios",
                                                          "stalled-book.txt")).read())):
            b.open("?orders=%s&speed=0" % b.server.put("sales.txt", sales))
            b.wait_state("waiting-key")
            self.look(name, lambda: b.state() == "waiting-key")
            b.press_key()

    def test_a_scenarios_notes_and_a_bookmarks_jump(self):
        b = self.browser
        b.open("?scenario=full-queues&speed=1")
        b.wait(lambda: b.report().count("时间：") >= 1, "the first report")
        self.look("notes", lambda: b.state() == "running")
        b.driver.find_element("css selector", "#scenario-notes button[data-tick]").click()
        b.wait(lambda: b.js("return !document.getElementById('paused').hidden"), "the jump's pause")
        self.look("bookmark", lambda: b.state() == "running")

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
        b.driver.find_element("id", "model").click()  # the toggle on, the model over the canvas
        self.look("mouse")

    def test_the_load_experiment_with_its_charts_over_a_run(self):
        b = self.browser
        self.open_demo()
        b.driver.find_element("id", "experiment-open").click()
        b.driver.find_element("id", "sweep-run").click()
        drawn = "return document.getElementById('experiment').dataset.state === 'drawn'"
        b.wait(lambda: b.js(drawn), "the charts")
        self.look("experiment", lambda: b.js(drawn))
        b.driver.find_element("id", "experiment-close").click()


    # --- what the page promises -------------------------------------------

    def shown(self, id):
        return self.browser.js(
            "const e = document.getElementById(arguments[0]), r = e.getBoundingClientRect();"
            "return !e.closest('[hidden]') && getComputedStyle(e).display !== 'none' &&"
            "       r.width > 0 && r.height > 0;", id)

    def text(self, selector):
        return self.browser.js("return document.querySelector(arguments[0]).textContent", selector)

    def test_h_and_question_mark_open_help_from_the_canvas(self):
        b = self.browser
        self.open_demo()
        help_keys = None
        for key in ("h", "?", "H"):
            with self.subTest(key):
                b.js("document.getElementById('screen').focus()")
                ActionChains(b.driver).send_keys(key).perform()
                b.wait(lambda: self.shown("help"), "help from the key " + key)
                self.assertEqual(b.js("return document.getElementById('pause')"
                                      ".getAttribute('aria-pressed')"), "true", "paused")
                help_keys = self.text("#help")
                ActionChains(b.driver).send_keys("x").perform()
                b.wait(lambda: not self.shown("help"), "help closed")
        # Every key the canvas takes (kit_web.js) is in the help.
        for key in ("空格", "+", "=", "−", "-", ". 或 →", "H 或 ?"):
            self.assertIn(key, help_keys)

    def test_a_refusal_shows_over_the_canvas_in_the_pages_language(self):
        b = self.browser
        import file_mode
        _, err, _ = file_mode.batch(REFUSED)
        b.open("?orders=%s&speed=0" % b.server.put("sales.txt", REFUSED))
        b.wait_state("refused")
        self.assertTrue(self.shown("notice"))
        self.assertEqual(self.text("#notice .program").encode() + b"\n", err, "word for word")
        for lang, words in (("zh", "订单文件没有被接受"), ("en", "The order file was refused")):
            self.language(lang)
            self.assertIn(words, self.text("#notice strong"))
        self.language(self.first_language)
        self.assertEqual(b.js("return ['step', 'seek-go', 'export-stats']"
                              ".filter(id => !document.getElementById(id).disabled)"), [],
                         "nothing that needs a run")
        self.assertEqual(b.js("return document.activeElement.id"), "again")
        # A link whose order file is damaged, in the page's own words.
        b.open("#orders=AAAA")
        b.wait_state("refused")
        self.language("zh")
        self.assertEqual(self.text("#notice strong"),
                         "链接里的订单文件无法解开：链接不完整或已损坏，请重新复制整个链接")
        self.language(self.first_language)
        # A folder dropped, and a file the browser will not read.
        for folder, words in ((True, "是一个文件夹"), (False, "浏览器不允许读取它")):
            b.open()
            b.wait_state("idle")
            self.language("zh")
            b.js("""const f = new File(['1 0 2 4 10 12\\n'], 'orders');
                    f.arrayBuffer = () => Promise.reject(new DOMException('gone', 'NotFoundError'));
                    const e = new Event('drop', {bubbles: true, cancelable: true});
                    Object.defineProperty(e, 'dataTransfer', {value: {files: [f],
                        items: [{webkitGetAsEntry: () => ({isDirectory: arguments[0]})}]}});
                    document.getElementById('start').dispatchEvent(e);""", folder)
            b.wait_state("refused")
            self.assertIn(words, self.text("#notice strong"))
            self.assertNotIn("gone", self.text("#notice"))
        self.language(self.first_language)

    def test_the_order_file_on_its_way_is_said_over_the_canvas(self):
        b = self.browser
        path = b.server.put("sales.txt", WORKED_EXAMPLE)
        gate = b.server.hold(path)
        b.open("?orders=%s&speed=0" % path)
        b.wait_state("loading")
        self.assertTrue(self.shown("notice"))
        self.assertIn(path, self.text("#notice"))
        self.assertFalse(self.shown("start"))
        self.assertEqual(b.js("return ['demo', 'open', 'mouse']"
                              ".filter(id => !document.getElementById(id).disabled)"), [])
        self.assertFalse(self.shown("chart"), "no empty chart")
        gate.set()
        b.wait_state("waiting-key")
        self.assertFalse(self.shown("notice"))
        b.press_key()
        b.wait_state("ended")
        self.assertEqual(b.js("return document.activeElement.id"), "again")
        b.driver.find_element("id", "again").click()
        b.wait_state("idle")
        self.assertEqual(b.js("return document.activeElement.id"), "demo", "the first start button")
        self.assertFalse(self.shown("chart"), "no empty chart on the start screen")

    def test_opened_from_a_file_the_page_says_it_must_be_served(self):
        b = self.browser
        b.driver.get("file://" + os.path.join(browser.SITE, "index.html"))
        b.wait(lambda: self.shown("served"), "the word on serving")
        # The browser runs no module from a file: the notice says it in both
        # languages at once, and the switch, which would change nothing, is gone.
        for lang in LANGUAGES:
            self.assertIn("tools/web-serve.sh",
                          b.js("return document.querySelector('#served [lang=\"' + arguments[0] + '\"]')"
                               ".textContent", lang))
        self.assertFalse(self.shown("lang"))
        self.assertEqual(b.js("return ['demo', 'open', 'mouse']"
                              ".filter(id => !document.getElementById(id).disabled)"), [])

    def test_again_takes_the_pause_buttons_place(self):
        """No jump of the layout when 再来一次 comes at the end."""
        b = self.browser
        where = ("return ['pace', 'screen', 'tools'].map(id => {"
                 "  const r = document.getElementById(id).getBoundingClientRect();"
                 "  return [id, r.top, r.height]; })")
        for size in layout.VIEWPORTS:
            with self.subTest(size=size):
                b.resize(*size)
                b.open("?orders=%s&speed=0" % b.server.put("sales.txt", WORKED_EXAMPLE))
                b.wait_state("waiting-key")
                b.driver.execute_async_script(SETTLED)
                before = b.js(where)
                b.press_key()
                b.wait_state("ended")
                b.driver.execute_async_script(SETTLED)
                self.assertTrue(self.shown("again"))
                self.assertEqual(b.js(where), before)
                self.assertEqual(b.js(FAULTS), [])

    def test_a_click_past_the_999th_order_says_the_book_is_full(self):
        b = self.browser
        b.open("?mode=mouse&speed=16")
        b.wait(lambda: b.report().count("时间：") >= 1, "the first tick")
        r = b.js("const r = document.getElementById('screen').getBoundingClientRect();"
                 "return [r.left, r.top, r.width / arguments[0]];", browser.shared()["width"])
        house = (int(r[0] + 260 * r[2]), int(r[1] + 260 * r[2]))  # a click on house (6, 6)
        full = browser.shared()["book_max"]
        for clicks in (full, 1):
            actions = ActionChains(b.driver).w3c_actions
            actions.pointer_action.move_to_location(*house)
            for _ in range(clicks):
                actions.pointer_action.pointer_down()
                actions.pointer_action.pointer_up()
            actions.perform()
        b.wait(lambda: b.report().count("mouse up") == full + 1, "every release")
        b.wait(lambda: "订单已满：一次鼠标派单最多 999 单" in self.text("#notes"), "the note")
        self.assertNotIn("房子", self.text("#notes"))

    def test_the_chart_counts_in_whole_numbers(self):
        b = self.browser
        b.open("?orders=sales.txt&speed=16")
        b.wait(lambda: b.report().count("时间：") >= 2, "two ticks")
        b.driver.execute_async_script(SETTLED)
        marks = b.js("return takeawayChart.axes.map(a => a._values || [])")
        self.assertTrue(all(marks), marks)
        for axis in marks:
            for mark in axis:
                self.assertRegex(str(mark).replace(",", ""), r"^-?\d+$", marks)

    def test_the_copied_link_is_no_fault(self):
        b = self.browser
        b.add_init_script("Object.defineProperty(navigator, 'clipboard', "
                          "{value: {writeText: () => Promise.resolve()}})")
        try:
            b.open("?orders=%s&speed=0&seek=x" % b.server.put("sales.txt", WORKED_EXAMPLE))
            b.wait_state("waiting-key")
            fault = b.js("return getComputedStyle(document.getElementById('notes')).color")
            b.driver.find_element("id", "share").click()
            b.wait(lambda: self.text("#notes") == "链接已复制" or self.text("#notes") == "link copied",
                   "the note")
            self.assertNotEqual(b.js("return getComputedStyle(document.getElementById('notes')).color"),
                                fault)
            b.press_key()
        finally:
            b.server.init_scripts.clear()


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
