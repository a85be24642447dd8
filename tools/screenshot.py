#!/usr/bin/env python3
"""Takes the README's screenshots: the program's window under Xvfb, and the
page in headless Chromium.

    tools/screenshot.py [--site=SITE-DIR] BUILD-DIR [ORDER-FILE [OUTPUT]]

Runs BUILD-DIR/takeaway on ORDER-FILE (default demo/sales.txt) in a scratch
folder with the pictures of assets/, holds a frame in the middle of the first
phase of the liveliest tick (the most riders, then the most stops and
deliveries), and writes the window to OUTPUT (default docs/screenshot.png).
Then it opens the help there (key H) and writes help.png beside OUTPUT,
closes it, lets the run go to its end and writes the window with the banner
of the end, while the program waits for the key, as banner.png.
Needs Xvfb, xwininfo (x11-utils), xdotool and imagemagick's import. The
private X server and the program are the end-to-end tests' (tests/e2e/harness.py).

With --site (the web build's build-web/site) it also writes the page, with
all its tools, beside OUTPUT at each of the four viewports the page's tests
look at: web-page.png (1280 x 650, the README's) and web-WIDTHxHEIGHT.png
for the others, the same order file jumped to the end of the
same tick and paused there; then, at the first, web-gallery.png (the start
screen), web-scenario.png (a scenario at a bookmark, with the model view)
and web-experiment.png (a load experiment's charts) (Chromium, through the page tests' own browser,
tests/web/browser.py; run it with Debian's /usr/bin/python3, which has
Selenium).
"""

import os
import subprocess
import sys

SOURCE = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.join(SOURCE, "tests", "e2e"))
import harness  # noqa: E402


def liveliest_tick(reports):
    """The first tick with the most riders, and among those the most stops."""
    best, best_score = 0, None
    for text in reports:
        lines = text.split("\n")
        tick = int(lines[0].split("：")[1])
        riders = [line for line in lines if line.startswith("骑手")]
        stops = sum(line.count("餐馆 ") + line.count("食客 ") for line in riders)
        score = (len(riders), stops)
        if best_score is None or score > best_score:
            best, best_score = tick, score
    return best


# The page's four viewports, as tests/web/layout.py has them.
VIEWPORTS = [(1280, 650), (1024, 640), (390, 660), (1600, 1200)]


def page_shots(site, orders, tick, folder):
    """The page paused at the end of tick, at every viewport, in Chinese."""
    sys.path.insert(0, os.path.join(SOURCE, "tests", "web"))
    import browser
    browser.SITE, browser.BUILD, browser.SOURCE = os.path.abspath(site), harness.BUILD, SOURCE
    with browser.Browser(width=VIEWPORTS[0][0], height=VIEWPORTS[0][1], language="zh-CN") as b:
        path = b.server.put("sales.txt", orders)
        for width, height in VIEWPORTS:
            b.resize(width, height)
            b.open("?orders=%s&speed=1&seek=%d" % (path, tick))
            b.wait(lambda: b.js("return !document.getElementById('paused').hidden"
                                " && document.getElementById('report').textContent"
                                ".split('时间：').length - 1 === arguments[0]", tick + 1),
                   "the pause at the end of tick %d" % tick)
            b.driver.execute_async_script(
                "const done = arguments[arguments.length - 1];"
                "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
            name = "web-page.png" if (width, height) == VIEWPORTS[0] else "web-%dx%d.png" % (width, height)
            shot = os.path.join(folder, name)
            b.driver.save_screenshot(shot)
            print("%s: the page at tick %d" % (shot, tick))
        teaching_shots(b, folder)


def teaching_shots(b, folder):
    """The page's teaching tools at the first viewport: the start screen with
    the gallery, a scenario paused at a bookmark with its notes and the model
    view, and a load experiment's charts."""
    b.resize(*VIEWPORTS[0])

    def shoot(name, what):
        b.driver.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "requestAnimationFrame(() => requestAnimationFrame(() => done()));")
        shot = os.path.join(folder, name)
        b.driver.save_screenshot(shot)
        print("%s: %s" % (shot, what))

    b.open()
    b.wait(lambda: b.js("return document.querySelectorAll('#gallery [data-scenario]').length > 0"),
           "the gallery")
    shoot("web-gallery.png", "the start screen with the gallery")
    b.open("?scenario=fines&speed=1&seek=55")
    b.wait(lambda: b.js("return !document.getElementById('paused').hidden"), "the pause at tick 55")
    b.js("document.getElementById('model').click()")
    shoot("web-scenario.png", "a scenario at a bookmark, with its notes and the model view")
    b.open()
    b.wait_state("idle")
    b.js("document.getElementById('start-experiment').click()")
    b.js("document.getElementById('sweep-run').click()")
    b.wait(lambda: b.js("return document.getElementById('experiment').dataset.state") == "drawn",
           "the experiment's charts")
    shoot("web-experiment.png", "a load experiment's charts")


def main():
    site = None
    for a in list(sys.argv[1:]):
        if a.startswith("--site="):
            site = a.split("=", 1)[1]
            sys.argv.remove(a)
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    harness.BUILD = os.path.abspath(sys.argv[1])
    harness.SOURCE = SOURCE
    sales = os.path.abspath(sys.argv[2]) if len(sys.argv) > 2 else os.path.join(SOURCE, "demo", "sales.txt")
    output = os.path.abspath(sys.argv[3]) if len(sys.argv) > 3 else os.path.join(SOURCE, "docs", "screenshot.png")
    with open(sales, "rb") as f:
        orders = f.read()  # the program reads it as sales.txt in its folder

    batch = subprocess.run([os.path.join(harness.BUILD, "takeaway-batch"), sales],
                           env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True,
                           timeout=harness.TIMEOUT)
    text = batch.stdout.decode()
    reports = ["时间：" + part for part in text.split("时间：")[1:]]
    if not reports:
        sys.exit("takeaway-batch printed no report: %s" % batch.stderr.decode())
    tick = liveliest_tick(reports)
    frame = harness.frame_number(tick, 0, 60)

    with harness.Session(sales=orders, hold=[frame], keep_stdin_open=True) as s:
        s.wait_held(frame)
        os.makedirs(os.path.dirname(output), exist_ok=True)

        def shoot(path):
            s.run("import", "-window", s.find_window(), "-depth", "8",
                  "-define", "png:exclude-chunks=date,time", "png:" + path)

        def key(name):
            s.xdotool("mousemove --window WINDOW 400 300", "key " + name)

        shoot(output)
        print("%s: tick %d, frame %d" % (output, tick, frame))
        key("h")
        s.title_when(lambda t: harness.PAUSED in t, "the help to pause the run")
        s.resume()  # the held frame goes on into the help's pause
        s.screenshot_when(harness.has_sign("HELP"), "the help")
        shoot(os.path.join(os.path.dirname(output), "help.png"))
        key("Escape")  # closes the help; the run goes on to its end
        s.wait_output(harness.PROMPT)
        s.screenshot_when(harness.has_sign("BANNER"), "the banner of the end")
        shoot(os.path.join(os.path.dirname(output), "banner.png"))
        s.program.stdin.close()
        print("help.png and banner.png beside it")
    if site:
        page_shots(site, orders, tick, os.path.dirname(output))


if __name__ == "__main__":
    main()
