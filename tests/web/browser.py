"""The page in a real headless Chromium, driven by Selenium, served from the
built site on 127.0.0.1.

Every script of this folder is called as

    script.py SITE-DIR BUILD-DIR SOURCE-DIR

with Debian's own python3 (python3-selenium belongs to it). SITE-DIR is
build-web/site; BUILD-DIR holds the desktop build (takeaway-batch and
takeaway), whose output and window the page must match.
"""

import base64
import functools
import glob
import http.server
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SITE = BUILD = SOURCE = None
TIMEOUT = 60.0
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WEBKITDRIVER = "/usr/bin/WebKitWebDriver"
# The engine the suite runs in: chromium, or webkit (WebKitGTK under Xvfb).
ENGINE = os.environ.get("TAKEAWAY_WEB_ENGINE", "chromium")


def take_arguments():
    """Reads the three folders off the command line, leaving the rest;
    --engine=NAME chooses the browser engine."""
    global SITE, BUILD, SOURCE, ENGINE
    for a in list(sys.argv[1:]):
        if a.startswith("--engine="):
            ENGINE = a.split("=", 1)[1]
            sys.argv.remove(a)
    if ENGINE not in ("chromium", "webkit"):
        sys.exit("unknown engine %r: chromium or webkit" % ENGINE)
    folders, sys.argv[1:] = sys.argv[1:4], sys.argv[4:]
    if len(folders) != 3:
        sys.exit("usage: %s SITE-DIR BUILD-DIR SOURCE-DIR [--engine=chromium|webkit]"
                 % sys.argv[0])
    SITE, BUILD, SOURCE = map(os.path.abspath, folders)
    # The desktop side's helpers: the order files, the pictures, Xvfb runs.
    sys.path.append(os.path.join(SOURCE, "tests", "e2e"))


def only_in_chromium(why):
    """Skips a test in another engine, saying why (the skip's reason is
    printed by the runner)."""
    return unittest.skipIf(ENGINE != "chromium", "not in %s: %s" % (ENGINE, why))


def _start_xvfb():
    """A private X server for WebKitGTK, which has no headless mode; returns
    the process and its display. It dies with the tests, however they end,
    and the browser with it: a browser left running would hold the output of
    whoever started them."""
    import harness
    return harness.start_xvfb("1920x1400")


_shared = None


def shared():
    """The numbers and names the page shares with the C++ code: the site's
    shared.js, as the web build wrote it."""
    global _shared
    if _shared is None:
        import harness
        _shared = harness.read_shared(SITE)
    return _shared


def __getattr__(name):
    """PROMPT, as the site's shared.js has it."""
    if name == "PROMPT":
        return shared()["prompt"]
    raise AttributeError(name)


def with_scripts(page, scripts):
    """The page's bytes with SCRIPTS run first, before its own."""
    first = "".join("<script>%s</script>" % s for s in scripts)
    return page.replace(b"<head>", b"<head>" + first.encode(), 1)


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def __init__(self, *args, server_side=None, **kwargs):
        self.side = server_side
        super().__init__(*args, **kwargs)

    def do_GET(self):
        self.side.requests.append(self.path)
        gate = self.side.gates.get(self.path.split("?")[0].lstrip("/"))
        if gate:
            gate.wait(TIMEOUT)  # a slow server: the answer waits for the test
        if self.path.split("?")[0] in ("/", "/index.html"):
            with open(os.path.join(SITE, "index.html"), "rb") as f:
                page = with_scripts(f.read(), self.side.init_scripts)
            self.send_response(200)
            self.send_header("Content-Type", "text/html; charset=utf-8")
            self.send_header("Content-Length", str(len(page)))
            # The page as served now, with the init scripts of the moment:
            # never an earlier answer from the browser's cache (WebKit kept
            # the page as first served, before a test's init scripts).
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            self.wfile.write(page)
            return
        moved = self.side.redirects.get(self.path.split("?")[0].lstrip("/"))
        if moved:
            self.send_response(moved[0])
            self.send_header("Location", moved[1])
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        super().do_GET()

    def log_message(self, *args):
        pass


class Server:
    """The site folder, plus a scratch folder of extra files under /extra/,
    on 127.0.0.1 at a port the system picks."""

    def __init__(self):
        self.extra = tempfile.mkdtemp(prefix="takeaway-web-")
        self.served = 0
        self.requests = []   # every path asked for, in order
        self.redirects = {}  # path: (status, location)
        self.init_scripts = []  # run by the page before its own scripts
        self.gates = {}  # path: threading.Event the answer waits for
        os.symlink(self.extra, os.path.join(self._root(), "extra"))
        handler = functools.partial(_Quiet, directory=self.root, server_side=self)
        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.port = self.httpd.server_address[1]
        self.thread = threading.Thread(target=self.httpd.serve_forever, daemon=True)
        self.thread.start()

    def _root(self):
        # A private copy of the site's folder of links, so that /extra/ never
        # lands in the site itself.
        self.root = tempfile.mkdtemp(prefix="takeaway-site-")
        for name in os.listdir(SITE):
            os.symlink(os.path.join(SITE, name), os.path.join(self.root, name))
        return self.root

    def url(self, path=""):
        return "http://127.0.0.1:%d/%s" % (self.port, path)

    def other_origin(self, path=""):
        """The same server under another origin (another host name)."""
        return "http://localhost:%d/%s" % (self.port, path)

    def redirect(self, name, status, location):
        """Answers a path of its own, ending in NAME, with STATUS and a
        Location header; returns that path."""
        self.served += 1
        path = "moved/%d/%s" % (self.served, name)
        self.redirects[path] = (status, location)
        return path

    def put(self, name, data):
        """Serves data (str or bytes) under a path of its own in /extra/,
        ending in NAME; returns that path."""
        self.served += 1
        folder = os.path.join(self.extra, str(self.served))
        os.mkdir(folder)
        mode = "wb" if isinstance(data, bytes) else "w"
        with open(os.path.join(folder, name), mode) as f:
            f.write(data)
        return "extra/%d/%s" % (self.served, name)

    def hold(self, path):
        """Holds the answers to PATH until the returned event is set."""
        gate = self.gates[path] = threading.Event()
        return gate

    def close(self):
        for gate in self.gates.values():
            gate.set()
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.extra, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)


class Browser:
    """The engine's browser with a fresh profile, its inner window (the
    viewport) WIDTH x HEIGHT, and the site served beside it. language is the
    browser's own language tag."""

    def __init__(self, width=1600, height=1200, language="zh-CN"):
        self.server = Server()
        self.profile = tempfile.mkdtemp(prefix="takeaway-browser-")
        self.xvfb = None
        self.disk = None  # the folder of open_file's copies
        try:
            if ENGINE == "webkit":
                self.driver = self._webkit(language)
            else:
                self.driver = self._chromium(width, height, language)
            self.driver.set_script_timeout(TIMEOUT)
            self.resize(width, height)
            if ENGINE == "webkit":
                # WebKitGTK takes its language from the process's locale, "C"
                # where the language's locale is not installed: the page's
                # own switch, which it keeps, gives it the language instead.
                self.open()
                self.js("localStorage.setItem('takeaway-lang', arguments[0])", language[:2])
        except BaseException:
            self._close_rest()
            raise

    def _chromium(self, width, height, language):
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + self.profile,
                     "--lang=" + language, "--window-size=%d,%d" % (width, height)):
            options.add_argument(flag)
        options.add_experimental_option("prefs", {"intl.accept_languages": language})
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
        return webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)

    def _webkit(self, language):
        from selenium.webdriver.webkitgtk.options import Options
        self.xvfb, display = _start_xvfb()
        # WebKitGTK's web process crashes on a canvas under Xvfb without this
        # (any page that puts image data does); it takes its language from
        # the environment, as GLib reads it.
        env = dict(os.environ, DISPLAY=display, WEBKIT_DISABLE_DMABUF_RENDERER="1",
                   LANGUAGE=language.replace("-", "_"), HOME=self.profile)
        saved = os.environ.copy()
        os.environ.clear()
        os.environ.update(env)  # the driver's service starts in this environment
        try:
            options = Options()
            options.binary_location = glob.glob("/usr/lib/*/webkit2gtk-4.1/MiniBrowser")[0]
            options.add_argument("--automation")
            return webdriver.WebKitGTK(executable_path=WEBKITDRIVER, options=options)
        finally:
            os.environ.clear()
            os.environ.update(saved)

    def add_init_script(self, source):
        """Runs SOURCE in every page opened from now on, before the page's
        own scripts (put into the served page: every engine has it)."""
        self.server.init_scripts.append(source)

    def resize(self, width, height):
        """Sets the viewport (the inner window) to WIDTH x HEIGHT CSS pixels."""
        if ENGINE == "chromium":
            self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
                "width": width, "height": height, "deviceScaleFactor": 1, "mobile": False})
            return
        before = self.viewport()
        self.driver.set_window_size(width, height)
        inner = self._viewport_changed(before)
        self.driver.set_window_size(2 * width - inner[0], 2 * height - inner[1])
        self._viewport_changed(inner)

    def _viewport_changed(self, before, timeout=2.0):
        """The viewport once a new window size has reached the page:
        WebKitGTK's window takes it a moment after the driver returns, longer
        on a busy machine, and a size read before then would size the window
        from the old one."""
        deadline = time.monotonic() + timeout
        seen = self.viewport()
        while seen == before and time.monotonic() < deadline:
            time.sleep(0.02)
            seen = self.viewport()
        return seen

    def viewport(self):
        return self.js("return [innerWidth, innerHeight]")

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.driver.quit()
        finally:
            self._close_rest()

    def _close_rest(self):
        self.server.close()
        if self.xvfb:
            try:
                os.killpg(self.xvfb.pid, signal.SIGTERM)
                self.xvfb.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                self.xvfb.kill()
        shutil.rmtree(self.profile, ignore_errors=True)
        if self.disk:
            shutil.rmtree(self.disk, ignore_errors=True)

    def open(self, query=""):
        url = self.server.url("index.html" + query)
        # The page open now with only another hash is the same document:
        # WebKit leaves it until the page's own reload, which may come from
        # its first answer, without the init scripts of the moment. Another
        # document first makes it a fresh load in every engine.
        if "#" in query and self.driver.current_url.split("#")[0] == url.split("#")[0]:
            self.driver.get("about:blank")
        self.go(url)

    def go(self, url):
        """Opens url, and returns once the page's own script has taken the new
        document (it marks the body with its state): WebKit's driver may
        return before the page's modules have run, with the old document
        still there or the new one bare."""
        self.js("window.takeawayTestLeft = true")
        self.driver.get(url)
        self.wait(lambda: self.js("return !window.takeawayTestLeft && document.body !== null"
                                  " && document.body.hasAttribute('data-state')"),
                  "the page's script at " + url)

    def open_file(self, page, query=""):
        """Opens PAGE straight from the disk (file:, no server): a copy alone
        in a folder of its own, so that nothing beside it can be loaded,
        with the init scripts put in as the server puts them."""
        if self.disk is None:
            self.disk = tempfile.mkdtemp(prefix="takeaway-disk-")
        copy = os.path.join(self.disk, os.path.basename(page))
        with open(page, "rb") as f, open(copy, "wb") as out:
            out.write(with_scripts(f.read(), self.server.init_scripts))
        self.go("file://" + copy + query)
        return "file://" + copy

    def js(self, script, *args):
        return self.driver.execute_script(script, *args)

    def state(self):
        return self.js("return document.body.dataset.state")

    def wait(self, test, what, timeout=TIMEOUT):
        deadline = time.monotonic() + timeout
        while True:
            value = test()
            if value:
                return value
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; state %s; messages %r; report ends %r"
                                     % (what, self.state(), self.messages(), self.report()[-200:]))
            time.sleep(0.05)

    def wait_state(self, *states, timeout=TIMEOUT):
        self.wait(lambda: self.state() in states, "state " + " or ".join(states), timeout)
        return self.state()

    def report(self):
        return self.js("return document.getElementById('report').textContent")

    def messages(self):
        return self.js("return document.getElementById('messages').textContent")

    def canvas(self):
        """The canvas's pixels as a harness Picture (RGB)."""
        import harness
        data = self.js("""
            const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            const rgb = new Uint8Array(c.width * c.height * 3);
            for (let i = 0, j = 0; i < d.length; i += 4, j += 3) {
              rgb[j] = d[i]; rgb[j + 1] = d[i + 1]; rgb[j + 2] = d[i + 2];
            }
            let s = '';
            for (let i = 0; i < rgb.length; i += 0x8000)
              s += String.fromCharCode.apply(null, rgb.subarray(i, i + 0x8000));
            return [c.width, c.height, btoa(s)];""")
        return harness.Picture(data[0], data[1], base64.b64decode(data[2]))

    def press_key(self):
        """A key press on the page, as at the terminal's prompt."""
        from selenium.webdriver.common.action_chains import ActionChains
        ActionChains(self.driver).send_keys("x").perform()


class OneBrowser(unittest.TestCase):
    """Tests that share one browser, opened for the class."""

    @classmethod
    def setUpClass(cls):
        cls.browser = Browser()

    @classmethod
    def tearDownClass(cls):
        cls.browser.close()
