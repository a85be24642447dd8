#!/usr/bin/env python3
"""The golden reports: every NAME.txt of this folder is an order file, NAME.out
its whole console output in UTF-8 as takeaway-batch prints it, and NAME.gbk,
where there is one, the same in GBK. Each was checked by hand against the rules
once and is kept byte for byte. Both programs are compared with them, so a
fault that the two share is caught: takeaway-batch directly (Batch), and
takeaway in a real window under Xvfb at TAKEAWAY_SPEED=0, whose output is the
same reports followed by the key-press prompt (Window).

    golden.py BUILD-DIR SOURCE-DIR X-HELPER [Batch | Window]
"""

import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
# Locale settings under which the terminal gets each encoding.
LOCALES = {".out": {"LC_ALL": "C.UTF-8"}, ".gbk": None}  # .gbk: harness.gbk_locale()
ENCODING = {".out": "utf-8", ".gbk": "gbk"}
PARALLEL = 3  # programs in windows at once, each with an X server of its own


def locale(suffix):
    return LOCALES[suffix] or harness.gbk_locale()


def read(path):
    with open(path, "rb") as f:
        return f.read()


def names():
    """The golden order files' names (CMakeLists.txt is this folder's own)."""
    return sorted(f[:-4] for f in os.listdir(HERE) if f.endswith(".txt") and f != "CMakeLists.txt")


def cases():
    """(name, order file, expected output, its suffix) for every golden file."""
    out = []
    for name in names():
        txt = name + ".txt"
        for suffix in LOCALES:
            expected = os.path.join(HERE, name + suffix)
            if os.path.exists(expected):
                out.append((name, read(os.path.join(HERE, txt)), read(expected), suffix))
    return out


def first_difference(got, want):
    """Where two outputs part, as a line number and the two lines."""
    got_lines, want_lines = got.split(b"\n"), want.split(b"\n")
    for n, (g, w) in enumerate(zip(got_lines, want_lines)):
        if g != w:
            return "line %d: got %r, want %r" % (n + 1, g.decode(errors="replace"),
                                                 w.decode(errors="replace"))
    return "got %d lines, want %d" % (len(got_lines), len(want_lines))


class Batch(unittest.TestCase):
    def test_every_order_file_has_its_report(self):
        for name in names():
            self.assertTrue(os.path.exists(os.path.join(HERE, name + ".out")),
                            "%s.txt has no .out beside it" % name)

    def test_takeaway_batch_prints_every_golden_report(self):
        for name, sales, want, suffix in cases():
            with self.subTest(name + suffix):
                folder = tempfile.mkdtemp(prefix="takeaway-golden-")
                try:
                    with open(os.path.join(folder, "sales.txt"), "wb") as f:
                        f.write(sales)
                    done = subprocess.run([os.path.join(harness.BUILD, "takeaway-batch")],
                                          cwd=folder, env=dict(os.environ, **locale(suffix)),
                                          capture_output=True, timeout=harness.TIMEOUT)
                finally:
                    shutil.rmtree(folder, ignore_errors=True)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stderr, b"")
                self.assertTrue(done.stdout == want, first_difference(done.stdout, want))


def window_run(sales, suffix):
    """The whole console output and the exit status of takeaway in a window."""
    with harness.Session(sales=sales, program_env=locale(suffix)) as s:
        status = s.wait_exit()
        return status, s.output(), s.err_lines


class Window(unittest.TestCase):
    def test_takeaway_in_its_window_prints_every_golden_report(self):
        with concurrent.futures.ThreadPoolExecutor(PARALLEL) as pool:
            runs = [(c, pool.submit(window_run, c[1], c[3])) for c in cases()]
            for (name, _, want, suffix), run in runs:
                with self.subTest(name + suffix):
                    status, out, err = run.result()
                    self.assertEqual(status, 0, err[-5:])
                    want += harness.PROMPT.decode().encode(ENCODING[suffix]) + b"\n"
                    self.assertTrue(out == want, first_difference(out, want))


if __name__ == "__main__":
    harness.take_arguments()
    harness.TIMEOUT = 300.0  # the longest run is 62 ticks of 240 frames, sanitized too
    unittest.main()
