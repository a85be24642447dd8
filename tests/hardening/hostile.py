"""What the hardening scripts add to the end-to-end harness: a session whose
folder can be spoilt before the program starts, the resident memory of a
process, PNG files of any size, a font configuration of our own, and mouse
motion through XTest at the X server's own pace.

Every script here is called as

    script.py BUILD-DIR SOURCE-DIR [SANITIZED]

where SANITIZED is 1 for a build with AddressSanitizer, 0 or absent otherwise.
"""

import ctypes
import ctypes.util
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
import harness  # noqa: E402

SANITIZED = False


def take_arguments():
    """Reads the build and source folders (and the sanitizer flag) off the command line."""
    global SANITIZED
    if len(sys.argv) < 3:
        sys.exit("usage: %s BUILD-DIR SOURCE-DIR [SANITIZED]" % sys.argv[0])
    harness.BUILD, harness.SOURCE = (os.path.abspath(a) for a in sys.argv[1:3])
    rest = 3
    if len(sys.argv) > 3 and sys.argv[3] in ("0", "1"):
        SANITIZED = sys.argv[3] == "1"
        rest = 4
    del sys.argv[1:rest]


def program():
    return os.path.join(harness.BUILD, "takeaway")


class Session(harness.Session):
    """A harness session whose folder prepare(folder) may change (pictures,
    sales.txt) before the program starts, with extra settings in its
    environment (None removes one)."""

    def __init__(self, prepare=None, env=None, **kw):
        self._prepare = prepare
        self._extra_env = env or {}
        super().__init__(**kw)

    def _start_x(self):
        if self._prepare:
            self._prepare(self.folder)
        super()._start_x()
        for k, v in self._extra_env.items():
            if v is None:
                self.env.pop(k, None)
            else:
                self.env[k] = v

    def complaints(self):
        """What the program wrote to standard error besides the held frames."""
        with self.cond:
            return [l for l in self.err_lines if not l.startswith("takeaway: held frame ")]

    def wait_err_closed(self):
        for t in self.readers:
            t.join(harness.TIMEOUT)


def memory_env():
    """Settings under which the resident memory of the program means something:
    AddressSanitizer's quarantine would otherwise keep every freed block."""
    if not SANITIZED:
        return {}
    options = os.environ.get("ASAN_OPTIONS", "")
    return {"ASAN_OPTIONS": (options + ":" if options else "")
            + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0"}


def batch_reports(sales):
    """What takeaway-batch prints for an order file (text): the reports alone."""
    folder = tempfile.mkdtemp(prefix="takeaway-hard-")
    try:
        with open(os.path.join(folder, "sales.txt"), "w") as f:
            f.write(sales)
        done = subprocess.run([os.path.join(harness.BUILD, "takeaway-batch")], cwd=folder,
                              env=harness.with_language(os.environ), capture_output=True,
                              timeout=harness.TIMEOUT, check=True)
        return done.stdout
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def rss_kib(pid):
    """The resident memory of a process, from /proc (KiB)."""
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for process %d" % pid)


def png(width, height, colour):
    """A PNG of one colour, of any size: compressed row by row, so a
    5000 x 5000 picture costs a few hundred kilobytes of memory to write."""
    def chunk(kind, body):
        return (struct.pack(">I", len(body)) + kind + body
                + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    row = b"\0" + bytes(colour) * width
    z = zlib.compressobj(9)
    idat = b"".join(z.compress(row) for _ in range(height)) + z.flush()
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
            + chunk(b"IDAT", idat) + chunk(b"IEND", b""))


def font_config(folder, font_dirs):
    """A fontconfig file that knows only font_dirs (maybe none); returns its path."""
    cache = os.path.join(folder, "fontcache")
    os.makedirs(cache, exist_ok=True)
    dirs = "".join("<dir>%s</dir>" % d for d in font_dirs)
    path = os.path.join(folder, "fonts.conf")
    with open(path, "w") as f:
        f.write('<?xml version="1.0"?>\n<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">\n'
                "<fontconfig>%s<cachedir>%s</cachedir></fontconfig>\n" % (dirs, cache))
    return path


class XTest:
    """Fake pointer input through the XTest extension of one X display: fast
    enough for a hundred thousand moves, where one xdotool process per move is not."""

    def __init__(self, display):
        self.x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst") or "libXtst.so.6")
        self.x11.XOpenDisplay.restype = ctypes.c_void_p
        self.x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        for name in ("XFlush", "XCloseDisplay"):
            getattr(self.x11, name).argtypes = [ctypes.c_void_p]
        self.x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.dpy = self.x11.XOpenDisplay(display.encode())
        if not self.dpy:
            raise AssertionError("cannot open display %s" % display)

    def move(self, x, y):
        """Moves the pointer to (x, y) on the root window."""
        self.xtst.XTestFakeMotionEvent(self.dpy, -1, x, y, 0)

    def button(self, down, number=1):
        self.xtst.XTestFakeButtonEvent(self.dpy, number, 1 if down else 0, 0)

    def sync(self):
        """Waits until the server has taken every request sent so far."""
        self.x11.XSync(self.dpy, 0)

    def close(self):
        if self.dpy:
            self.x11.XCloseDisplay(self.dpy)
            self.dpy = None


def window_origin(session):
    """The window's client area's top-left corner on the root window."""
    info = session.run("xwininfo", "-id", session.find_window()).stdout
    x = y = None
    for line in info.splitlines():
        line = line.strip()
        if line.startswith("Absolute upper-left X:"):
            x = int(line.split(":")[1])
        elif line.startswith("Absolute upper-left Y:"):
            y = int(line.split(":")[1])
    if x is None or y is None:
        raise AssertionError("xwininfo gave no position: %s" % info)
    return x, y
