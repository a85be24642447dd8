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
import http.server
import os
import shutil
import sys
import tempfile
import threading
import time

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

SITE = BUILD = SOURCE = None
TIMEOUT = 60.0
CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"


def take_arguments():
    """Reads the three folders off the command line, leaving the rest."""
    global SITE, BUILD, SOURCE
    folders, sys.argv[1:] = sys.argv[1:4], sys.argv[4:]
    if len(folders) != 3:
        sys.exit("usage: %s SITE-DIR BUILD-DIR SOURCE-DIR" % sys.argv[0])
    SITE, BUILD, SOURCE = map(os.path.abspath, folders)
    # The desktop side's helpers: the order files, the pictures, Xvfb runs.
    sys.path.append(os.path.join(SOURCE, "tests", "e2e"))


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


class _Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map,
                          **{".wasm": "application/wasm", ".js": "text/javascript"})

    def log_message(self, *args):
        pass


class Server:
    """The site folder, plus a scratch folder of extra files under /extra/,
    on 127.0.0.1 at a port the system picks."""

    def __init__(self):
        self.extra = tempfile.mkdtemp(prefix="takeaway-web-")
        self.served = 0
        os.symlink(self.extra, os.path.join(self._root(), "extra"))
        handler = functools.partial(_Quiet, directory=self.root)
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

    def close(self):
        self.httpd.shutdown()
        self.httpd.server_close()
        shutil.rmtree(self.extra, ignore_errors=True)
        shutil.rmtree(self.root, ignore_errors=True)


class Browser:
    """Headless Chromium with a fresh profile, and the site served beside it."""

    def __init__(self, width=1600, height=1200):
        self.server = Server()
        self.profile = tempfile.mkdtemp(prefix="takeaway-chromium-")
        options = webdriver.ChromeOptions()
        options.binary_location = CHROMIUM
        for flag in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--user-data-dir=" + self.profile,
                     "--window-size=%d,%d" % (width, height)):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium refuses its sandbox to root
        try:
            self.driver = webdriver.Chrome(service=Service(CHROMEDRIVER), options=options)
        except BaseException:
            self.server.close()
            shutil.rmtree(self.profile, ignore_errors=True)
            raise
        self.driver.set_script_timeout(TIMEOUT)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        try:
            self.driver.quit()
        finally:
            self.server.close()
            shutil.rmtree(self.profile, ignore_errors=True)

    def open(self, query=""):
        self.driver.get(self.server.url("index.html" + query))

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
