#!/usr/bin/env python3
"""Hostile order files against the real program (the whole table runs against
takeaway-batch in the core's tests).

A refused file ends the program with status 1 and the reader's message on
standard error, nothing on standard output, before any window opens: run
with no display at all, a program that tried to open its window would add
the kit's or SDL's complaints to the reader's message, which must be the very
message takeaway-batch gives. A file written by a Windows editor (byte-order mark,
CRLF) runs in the window to its end with the same reports as the plain file.
"""

import os
import shutil
import subprocess
import tempfile
import unittest

import hostile
import harness

WINDOW_ERROR = "无法打开图形窗口"


def in_folder(sales, argv, env):
    """Runs argv in a fresh folder with the pictures and sales (bytes, or
    "DIR" for a folder of that name)."""
    folder = tempfile.mkdtemp(prefix="takeaway-hard-")
    try:
        for name in harness.PICTURES:
            shutil.copy(os.path.join(harness.SOURCE, "assets", name), folder)
        path = os.path.join(folder, "sales.txt")
        if sales == "DIR":
            os.mkdir(path)
        else:
            with open(path, "wb") as f:
                f.write(sales)
        return subprocess.run(argv, cwd=folder, env=env, stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=harness.TIMEOUT)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def headless_env():
    env = harness.with_language(dict(os.environ, TAKEAWAY_SPEED="0"))
    for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
        env.pop(k, None)
    return env


class Refused(unittest.TestCase):
    CASES = {
        "odd coordinate": b"1 0 2 5 10 12\n",
        "id out of step": b"1 0 2 4 10 12\n3 0 2 4 10 12\n",
        "text": b"1 0 two 4 10 12\n",
        "NUL bytes": b"1 0 2 4\0 10 12\n",
        "beyond 32 bits": b"1 4294967296 2 4 10 12\n",
        "1000 records": b"".join(b"%d 0 2 4 10 12\n" % k for k in range(1, 1001)),
        "a directory": "DIR",
        "a C1 control, a bidi override, a surrogate": b"1 0 \xc2\x9b\xe2\x80\xae\xed\xa0\x80 4\n",
    }

    def test_refused_before_the_window(self):
        env = headless_env()
        for name, sales in self.CASES.items():
            with self.subTest(name):
                got = in_folder(sales, [hostile.program()], env)
                batch = in_folder(sales, [os.path.join(harness.BUILD, "takeaway-batch")], env)
                err = got.stderr.decode()
                self.assertEqual(got.returncode, 1, err)
                self.assertEqual(got.stdout, b"", "nothing on standard output")
                self.assertNotIn(WINDOW_ERROR, err, "no window was tried")
                self.assertIn("sales.txt", err)
                self.assertFalse(set(err) & {"\x1b", "\x9b", "\u202e", "\ufffd"}, "shown escaped")
                self.assertEqual(got.stderr, batch.stderr, "the reader's own message")
                self.assertEqual(batch.returncode, 1)


class WindowsEditor(unittest.TestCase):
    def test_bom_and_crlf_run_to_the_end(self):
        records = [b"1 0 2 4 10 12", b"2 1 16 0 0 16", b"3 4 8 8 8 8"]
        written = b"\xef\xbb\xbf" + b"\r\n".join(records) + b"\r\n"

        def prepare(folder):
            with open(os.path.join(folder, "sales.txt"), "wb") as f:
                f.write(written)

        plain = in_folder(b"\n".join(records) + b"\n",
                          [os.path.join(harness.BUILD, "takeaway-batch")],
                          harness.with_language(os.environ))
        self.assertEqual(plain.returncode, 0)
        with hostile.Session(prepare=prepare) as s:
            status = s.wait_exit()
            s.wait_err_closed()
            out, complaints = s.output(), s.complaints()
        self.assertEqual(status, 0)
        self.assertEqual(complaints, [])
        self.assertEqual(out, plain.stdout + harness.PROMPT + b"\n",
                         "the reports of the same records without the mark and the CRs")
        self.assertIn("完成数：3；".encode(), harness.reports(out)[-1])


if __name__ == "__main__":
    hostile.take_arguments()
    unittest.main()
