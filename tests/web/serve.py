#!/usr/bin/python3
"""tools/web-serve.sh: the built site on 127.0.0.1 at the port asked for,
with the types a browser needs to start the program, and the page plays from
it."""

import os
import signal
import socket
import subprocess
import time
import unittest
import urllib.request

import browser


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Serve(unittest.TestCase):
    def test_serves_the_site_on_the_port_asked_for(self):
        port = free_port()
        script = os.path.join(browser.SOURCE, "tools", "web-serve.sh")
        server = subprocess.Popen([script, str(port)], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, start_new_session=True)
        try:
            self.assertEqual(server.stdout.readline().decode().strip(),
                             "http://127.0.0.1:%d/" % port)
            deadline = time.monotonic() + browser.TIMEOUT
            while True:
                try:
                    page = urllib.request.urlopen("http://127.0.0.1:%d/" % port, timeout=5)
                    break
                except OSError:
                    if time.monotonic() > deadline or server.poll() is not None:
                        raise
                    time.sleep(0.1)
            self.assertIn(b'<canvas id="screen"', page.read())
            wasm = urllib.request.urlopen("http://127.0.0.1:%d/takeaway.wasm" % port, timeout=5)
            self.assertEqual(wasm.headers["Content-Type"], "application/wasm")
            with open(os.path.join(browser.SITE, "takeaway.wasm"), "rb") as f:
                self.assertEqual(wasm.read(), f.read())
            with browser.Browser() as b:
                b.driver.get("http://127.0.0.1:%d/?orders=sales.txt&speed=0" % port)
                self.assertEqual(b.wait_state("waiting-key", "refused"), "waiting-key")
                self.assertTrue(b.report().endswith(browser.PROMPT))
        finally:
            os.killpg(server.pid, signal.SIGTERM)
            server.wait(10)


if __name__ == "__main__":
    browser.take_arguments()
    unittest.main()
