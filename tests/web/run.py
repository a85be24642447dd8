#!/usr/bin/python3
"""Runs every browser test of this folder as one suite:

    run.py SITE-DIR BUILD-DIR SOURCE-DIR [--engine=chromium|webkit]

in headless Chromium, or in WebKitGTK under a private Xvfb.
"""

import sys
import unittest

import browser

browser.take_arguments()
import experiment  # noqa: E402
import exports  # noqa: E402
import file_mode  # noqa: E402
import gallery  # noqa: E402
import labels  # noqa: E402
import layout  # noqa: E402
import looks  # noqa: E402
import memory  # noqa: E402
import mouse_mode  # noqa: E402
import pace  # noqa: E402
import serve  # noqa: E402
import signs  # noqa: E402
import single  # noqa: E402

suite = unittest.TestSuite(unittest.defaultTestLoader.loadTestsFromModule(m)
                           for m in (file_mode, labels, layout, mouse_mode, pace, serve, memory,
                                     exports, signs, experiment, single, gallery, looks))
result = unittest.TextTestRunner(verbosity=2).run(suite)
sys.exit(0 if result.wasSuccessful() else 1)
