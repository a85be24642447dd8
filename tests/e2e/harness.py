"""Runs the real program in its own Xvfb and looks at what it shows and prints.

Every script of this folder is called as

    script.py BUILD-DIR SOURCE-DIR X-HELPER

and uses a Session: a private X server, a scratch folder holding the four
pictures (and an order file when asked), and the program started there with
TAKEAWAY_SPEED=0 and a list of frames to hold (TAKEAWAY_HOLD). Everything it
started is killed when the session ends, whatever happened.
"""

import os
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import threading
import time
import zlib
import ctypes
import fcntl
import termios
import json

TIMEOUT = 60.0
# The locales of the messages' two languages. They need not be installed:
# the program takes the language by the name. The tests check Chinese
# messages unless they say otherwise (with_language(env, EN)).
ZH, EN = "zh_CN.UTF-8", "en_US.UTF-8"


def with_language(env, language=ZH):
    """env with the messages in language (a locale's name) and the characters
    of C.UTF-8, which every glibc system has."""
    env = dict(env, LC_CTYPE="C.UTF-8", LC_MESSAGES=language)
    env.pop("LC_ALL", None)
    return env
PAUSED = " — 暂停"  # in the title while the run is paused
SCREEN = "1280x800"  # the X server's screen

BUILD = SOURCE = CLOSER = None

_libc = ctypes.CDLL(None, use_errno=True)


def _own_group_dying_with_us():
    """Runs in a child before exec: its own process group, and SIGKILL when the
    test dies, even by a signal that leaves it no time to clean up."""
    os.setsid()
    _libc.prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG


def x_depth():
    """The depth of the test's X servers: TAKEAWAY_X_DEPTH (8, 15, 16, 24 or
    30), 24 when unset. The screenshots then hold what the depth can show."""
    return int(os.environ.get("TAKEAWAY_X_DEPTH") or 24)


def start_xvfb(screen=SCREEN, options=(), depth=None, log=None):
    """A private X server with a screen of screen ("WxH"), of depth bits
    (x_depth() when None), and the further Xvfb options given; returns the
    process and its display (":N"). Xvfb picks a free display itself and tells it through a pipe, so several
    may run at once. The server has its own process group, which a test ends
    with os.killpg, and dies with the tests however they end. log: a file
    for the server's own words, which a failure may quote.

    -noreset: by default the server starts afresh whenever its last client
    leaves, which a test's xwininfo does every poll; a program connecting
    just then was dropped on a loaded machine ("x11 not available")."""
    r, w = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(w), "-screen", "0", "%sx%d" % (screen, depth or x_depth()),
         "-nolisten", "tcp", "-noreset", *options],
        pass_fds=(w,), stdout=subprocess.DEVNULL, stderr=log or subprocess.DEVNULL,
        preexec_fn=_own_group_dying_with_us)
    os.close(w)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    try:
        with os.fdopen(r, "rb", buffering=0) as f:
            while not number.endswith(b"\n"):
                left = deadline - time.monotonic()
                if left <= 0 or not select.select([f], [], [], left)[0]:
                    raise RuntimeError("Xvfb did not start in %d s" % TIMEOUT)
                chunk = f.read(16)
                if not chunk:
                    raise RuntimeError("Xvfb ended (status %s) without saying its display"
                                       % xvfb.poll())
                number += chunk
    except BaseException:
        xvfb.kill()
        xvfb.wait()
        raise
    return xvfb, ":" + number.decode().strip()


def take_arguments():
    """Reads the three folders and files off the command line, leaving the rest."""
    global BUILD, SOURCE, CLOSER
    if len(sys.argv) < 4:
        sys.exit("usage: %s BUILD-DIR SOURCE-DIR X-HELPER" % sys.argv[0])
    BUILD, SOURCE, CLOSER = (os.path.abspath(a) for a in sys.argv[1:4])
    del sys.argv[1:4]


def gbk_locale():
    """The settings of a real GBK locale: the tests' own, made by the build
    (tests/CMakeLists.txt) in BUILD/tests/locale."""
    return {"LOCPATH": os.path.join(BUILD, "tests", "locale"), "LC_ALL": "zh_CN.GBK"}


def read_shared(folder):
    """The numbers and names that the tests share with the C++ code: shared.js,
    which the build writes from the headers into folder."""
    with open(os.path.join(folder, "shared.js"), encoding="utf-8") as f:
        text = f.read()
    return json.loads(text[text.index("{"):text.rindex("}") + 1])


_shared = None


def shared():
    """The build's shared values (BUILD/shared.js), read once."""
    global _shared
    if _shared is None:
        # A table built at import comes before take_arguments: the build
        # folder is then still the first argument.
        _shared = read_shared(BUILD or os.path.abspath(sys.argv[1]))
    return _shared


def __getattr__(name):
    """PICTURES, WIDTH, HEIGHT, PROMPT and TITLE, as the build's shared.js has them."""
    s = shared() if name in ("PICTURES", "WIDTH", "HEIGHT", "PROMPT", "TITLE") else None
    if s is None:
        raise AttributeError(name)
    return {"PICTURES": tuple(s["pictures"]), "WIDTH": s["width"], "HEIGHT": s["height"],
            "PROMPT": s["prompt"].encode(), "TITLE": s["title"]}[name]


def frame_number(tick, phase, n):
    """The process-wide number of frame n of a tick's phase."""
    frames = shared()["frames_per_phase"]
    return frames * (shared()["phases"] * tick + phase) + n


# --- pictures -----------------------------------------------------------------

# Each depth's bits of red, green and blue as Xvfb's true colour visuals have
# them; a 30-bit visual has more than a picture's 8, which read back as they were.
VISUAL_BITS = {8: (3, 3, 2), 15: (5, 5, 5), 16: (5, 6, 5), 24: (8, 8, 8), 30: (8, 8, 8)}


def seen(data, depth=None):
    """RGB bytes as a window on the X servers of depth (x_depth() when None)
    shows them: each channel cut to the visual's bits for it."""
    bits = VISUAL_BITS[depth or x_depth()]
    data = bytes(data)
    if bits == (8, 8, 8):
        return data
    out = bytearray(data)
    for c, b in enumerate(bits):
        out[c::3] = data[c::3].translate(_CUT[b])
    return bytes(out)


# For each number of bits, the byte values cut to their top bits.
_CUT = {b: bytes(v & (0xFF << (8 - b)) & 0xFF for v in range(256)) for b in range(1, 9)}


class Picture:
    """RGB pixels, row by row, three bytes each, in the colours the test's X
    server shows (seen): what a test expects and what it takes from the
    window compare alike at every depth."""

    def __init__(self, width, height, data):
        self.width, self.height, self.data = width, height, seen(data)

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return tuple(self.data[i:i + 3])

    def scaled(self, k):
        """Every pixel as k x k, nearest neighbour."""
        rows = []
        for y in range(self.height):
            row = self.data[3 * y * self.width:3 * (y + 1) * self.width]
            wide = b"".join(row[i:i + 3] * k for i in range(0, len(row), 3))
            rows.extend([wide] * k)
        return Picture(self.width * k, self.height * k, b"".join(rows))

    def crop(self, x, y, w, h):
        rows = [self.data[3 * ((y + r) * self.width + x):3 * ((y + r) * self.width + x + w)]
                for r in range(h)]
        return Picture(w, h, b"".join(rows))

    def paste(self, x, y, pic):
        """Copies pic opaquely with its top-left corner at (x, y), clipped."""
        data = bytearray(self.data)
        for r in range(pic.height):
            ty = y + r
            if not 0 <= ty < self.height:
                continue
            x0, x1 = max(x, 0), min(x + pic.width, self.width)
            if x0 >= x1:
                continue
            src = pic.data[3 * (r * pic.width + x0 - x):3 * (r * pic.width + x1 - x)]
            data[3 * (ty * self.width + x0):3 * (ty * self.width + x1)] = src
        self.data = bytes(data)

    def differences(self, other):
        """The pixels (x, y) where two pictures of one size differ."""
        out = []
        for y in range(self.height):
            a = self.data[3 * y * self.width:3 * (y + 1) * self.width]
            b = other.data[3 * y * self.width:3 * (y + 1) * self.width]
            if a != b:
                for x in range(self.width):
                    if a[3 * x:3 * x + 3] != b[3 * x:3 * x + 3]:
                        out.append((x, y))
        return out


def blank(width, height, colour=(255, 255, 255)):
    return Picture(width, height, bytes(colour) * (width * height))


def read_png(path):
    """Decodes an 8-bit, non-interlaced RGB or RGBA PNG (alpha dropped)."""
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("%s: not a PNG file" % path)
    pos, idat = 8, b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if depth != 8 or ctype not in (2, 6) or interlace:
                raise ValueError("%s: only 8-bit RGB or RGBA PNG files are read" % path)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 3 if ctype == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    prev = bytearray(stride)
    out = bytearray()
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 255
            elif kind == 2:
                line[i] = (line[i] + b) & 255
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                pred = a if pa <= pb and pa <= pc else b if pb <= pc else c
                line[i] = (line[i] + pred) & 255
        prev = line
        for x in range(width):
            out += line[x * bpp:x * bpp + 3]
    return Picture(width, height, out)


def assets():
    """The four pictures of the source tree, by file name."""
    return {name: read_png(os.path.join(SOURCE, "assets", name))
            for name in shared()["pictures"]}


# --- the session ----------------------------------------------------------------

def _first(read, test, what):
    """The first value of read() for which test holds, looked at every 50 ms
    for at most TIMEOUT seconds."""
    deadline = time.monotonic() + TIMEOUT
    while True:
        value = read()
        if test(value):
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)


class Session:
    """A private X server, a scratch folder and the program running in it:
    by default build/takeaway without arguments in a folder with the four
    pictures; args, another program (an installed one, or a shell that
    redirects its streams) and a folder without pictures may be asked for."""

    def __init__(self, sales=None, hold=(), keep_stdin_open=False, args=(), program=None,
                 pictures=True, program_env=None, speed="0", screen=SCREEN):
        """speed: TAKEAWAY_SPEED for the program; None runs it at the real pace.
        screen: the X server's screen, width x height."""
        self.screen = screen
        self.procs = []
        self.speed = speed
        self.folder = tempfile.mkdtemp(prefix="takeaway-e2e-")
        self.out = bytearray()
        self.err_lines = []
        self.cond = threading.Condition()
        self.window = None
        try:
            for name in shared()["pictures"] if pictures else ():
                shutil.copy(os.path.join(SOURCE, "assets", name), self.folder)
            if sales is not None:
                # Bytes are written as they are; text as UTF-8.
                data = sales if isinstance(sales, bytes) else sales.encode()
                with open(os.path.join(self.folder, "sales.txt"), "wb") as f:
                    f.write(data)
            self._start_x()
            self._start_program(hold, keep_stdin_open,
                                [program or os.path.join(BUILD, "takeaway")] + list(args),
                                program_env or {})
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def _start_x(self):
        self.x_log = tempfile.TemporaryFile()
        xvfb, display = start_xvfb(getattr(self, "screen", SCREEN), log=self.x_log)
        self.procs.append(xvfb)
        self.xvfb = xvfb
        self.env = dict(os.environ, DISPLAY=display)
        self.env.pop("SDL_VIDEODRIVER", None)

    def _start_program(self, hold, keep_stdin_open, argv, extra_env):
        env = with_language(self.env)
        env.pop("TAKEAWAY_SPEED", None)
        if self.speed is not None:
            env["TAKEAWAY_SPEED"] = self.speed
        env.update(extra_env)  # the program's own settings, such as another locale
        if hold:
            env["TAKEAWAY_HOLD"] = ",".join(str(n) for n in hold)
        else:
            env.pop("TAKEAWAY_HOLD", None)
        self.program = subprocess.Popen(
            argv, cwd=self.folder, env=env,
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
            preexec_fn=_own_group_dying_with_us)
        self.procs.append(self.program)
        if not keep_stdin_open:
            self.program.stdin.close()  # the closing key press reads end of input
        self.readers = [threading.Thread(target=self._read_out, daemon=True),
                        threading.Thread(target=self._read_err, daemon=True)]
        for t in self.readers:
            t.start()

    def _read_out(self):
        while True:
            chunk = self.program.stdout.read1(65536)
            with self.cond:
                if not chunk:
                    self.out_closed = True
                    self.cond.notify_all()
                    return
                self.out += chunk
                self.cond.notify_all()

    def _read_err(self):
        for line in self.program.stderr:
            with self.cond:
                self.err_lines.append(line.decode(errors="replace").rstrip("\n"))
                self.cond.notify_all()
        with self.cond:
            self.err_closed = True
            self.cond.notify_all()

    def _wait(self, test, what, timeout=TIMEOUT):
        with self.cond:
            if not self.cond.wait_for(test, timeout):
                raise AssertionError("timed out waiting for %s; stderr: %s"
                                     % (what, self.err_lines[-5:]))

    def wait_held(self, n):
        """Waits until the program shows frame n and holds it."""
        line = "takeaway: held frame %d" % n
        self._wait(lambda: line in self.err_lines or self.program.poll() is not None,
                   "frame %d to be held" % n)
        if line not in self.err_lines:
            raise AssertionError("the program ended (status %s) before frame %d; stderr: %s"
                                 % (self.program.returncode, n, self.err_lines[-5:]))

    def resume(self):
        """Lets a held program go on."""
        os.kill(self.program.pid, signal.SIGUSR1)

    def wait_output(self, tail):
        """Waits until the output so far ends with tail (bytes)."""
        self._wait(lambda: self.out.endswith(tail), "the output to end in %r" % tail)

    def wait_output_contains(self, part):
        """Waits until the output so far holds part (bytes)."""
        self._wait(lambda: part in self.out, "the output to hold %r" % part)

    def output(self):
        with self.cond:
            return bytes(self.out)

    def held_output(self):
        """The whole output of a program that is held: it writes nothing while
        held, but on a busy machine the reader may not yet have taken from the
        pipe all it wrote before."""
        fd = self.program.stdout.fileno()
        while True:
            with self.cond:
                had = len(self.out)
            time.sleep(0.1)
            left = struct.unpack("i", fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4))[0]
            with self.cond:
                if left == 0 and len(self.out) == had:
                    return bytes(self.out)

    def wait_exit(self):
        status = self.program.wait(TIMEOUT)
        self._wait(lambda: getattr(self, "out_closed", False), "the end of the output")
        # Its last words on standard error too, which a loaded machine may
        # hand over after the end of standard output.
        self._wait(lambda: getattr(self, "err_closed", False), "the end of standard error")
        return status

    def run(self, *argv, check=True, text=True, timeout=TIMEOUT):
        return subprocess.run(list(argv), env=self.env, capture_output=True, check=check,
                              text=text, timeout=timeout)

    def find_window(self):
        # xdotool's name search misses a UTF-8 title without a window manager;
        # xwininfo lists it plainly.
        deadline = time.monotonic() + TIMEOUT
        while self.window is None:
            tree = self.run("xwininfo", "-root", "-tree").stdout
            for line in tree.splitlines():
                words = line.split()
                # The title: the program's, alone or with " — " and more.
                title = '"%s' % shared()["title"]
                if len(words) > 1 and words[1] in (title + '":', title):
                    self.window = words[0]
                    break
            else:
                # A program that has ended opens no window any more.
                ended = self.program.poll() is not None
                if ended:
                    self._wait(lambda: getattr(self, "err_closed", False), "its last words")
                if ended or time.monotonic() > deadline:
                    raise AssertionError("no window named takeaway (the program's status %s); "
                                         "stderr: %s; the windows: %s; %s"
                                         % (self.program.poll(), self.err_lines[-5:],
                                            [l.strip() for l in tree.splitlines() if '"' in l],
                                            self.x_state()))
                time.sleep(0.05)
        return self.window

    def x_state(self):
        """The X server as a failure finds it: running or not, whether a new
        client can connect, and its last words."""
        xvfb = self.xvfb
        probe = subprocess.run(["xdpyinfo"], env=self.env, capture_output=True, text=True,
                               timeout=TIMEOUT)
        self.x_log.seek(0)
        said = self.x_log.read().decode(errors="replace").strip().splitlines()
        return ("the X server (%s) %s; a new client %s; its last words: %s"
                % (self.env.get("DISPLAY"),
                   "runs" if xvfb.poll() is None else "ended with %s" % xvfb.returncode,
                   "connects" if probe.returncode == 0 else "fails: %s" % probe.stderr.strip(),
                   said[-5:]))

    def screenshot(self, scale=1):
        """The window's pixels; scale: the window is that many times the frame."""
        w, h = shared()["width"] * scale, shared()["height"] * scale
        raw = self.run("import", "-window", self.find_window(), "-depth", "8", "rgb:-",
                       text=False).stdout
        if len(raw) != w * h * 3:
            raise AssertionError("the window shot has %d bytes, not %d x %d pixels"
                                 % (len(raw), w, h))
        return Picture(w, h, raw)

    def screenshot_when(self, test, what):
        """The first screenshot for which test(shot) holds, once the picture has
        settled (the same as the shot before it): a put caught halfway shows a
        sign's corner over the frame it is still covering."""
        last = []

        def settled(shot):
            same = bool(last) and last[-1].data == shot.data
            last[:] = [shot]
            return same and test(shot)
        return _first(self.screenshot, settled, what)

    def xdotool(self, *commands):
        """One xdotool call; window-relative moves use this window."""
        args = []
        for c in commands:
            args += [a.replace("WINDOW", self.find_window()) for a in c.split()]
        self.run("xdotool", *args)

    def close_window(self):
        self.run(CLOSER, "close", self.find_window())

    def title(self):
        """The window's title as the window manager reads it (UTF-8)."""
        out = self.run("xprop", "-id", self.find_window(), "-notype", "_NET_WM_NAME").stdout
        return out.split("=", 1)[1].strip().strip('"') if "=" in out else out.strip()

    def settle(self):
        """Waits until the window has taken every event sent to it so far,
        the program held or not. The X server hands a window its events in
        the order they were made, and the window takes them in that order;
        so once the pause key, pressed after them, has paused the window
        (its title says so) and pressed again has let it go on, every event
        before is in the program's queue. The pace is as it was: keys never
        change the run, and a pause that begins and ends before the next
        frame holds none. The pointer must be on the window (keys go to the
        window under it), and the run not paused."""
        for paused, what in ((True, "pause"), (False, "go on")):
            self.xdotool("key space")
            self.title_when(lambda t: (PAUSED in t) == paused,
                            "the window to %s at the pause key" % what)

    def title_when(self, test, what):
        """The title once test(title) holds."""
        return _first(self.title, test, what)

    def title_soon(self, expected, timeout=5.0):
        """The title once it is expected, or what it is after timeout seconds."""
        deadline = time.monotonic() + timeout
        while True:
            t = self.title()
            if t == expected or time.monotonic() > deadline:
                return t
            time.sleep(0.05)

    def batch_output(self):
        """What takeaway-batch prints for the same folder: the reports alone."""
        done = subprocess.run([os.path.join(BUILD, "takeaway-batch")], cwd=self.folder,
                              env=dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True,
                              timeout=TIMEOUT, check=True)
        return done.stdout

    def close(self):
        # SIGTERM first, so that Xvfb removes its lock file and socket.
        for p in reversed(self.procs):
            for sig in (signal.SIGTERM, signal.SIGKILL):
                if p.poll() is not None:
                    break
                try:
                    os.killpg(p.pid, sig)
                    p.wait(5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    pass
        self.procs = []
        for t in getattr(self, "readers", []):
            t.join(5)
        if hasattr(self, "program"):
            for stream in (self.program.stdin, self.program.stdout, self.program.stderr):
                try:
                    stream.close()
                except OSError:
                    pass
        if hasattr(self, "x_log"):
            self.x_log.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class Display(Session):
    """A private X server alone, for programs that a test starts itself."""

    def __init__(self):
        self.procs = []
        self.folder = tempfile.mkdtemp(prefix="takeaway-x-")
        try:
            self._start_x()
        except BaseException:
            self.close()
            raise


def reports(text):
    """Splits console output (bytes) at the start of every tick's report."""
    mark = "时间：".encode()
    parts = text.split(mark)
    return [parts[0]] + [mark + p for p in parts[1:]]


def geometry():
    """The view's named numbers (src/view/geometry.h): name -> int."""
    import re
    with open(os.path.join(SOURCE, "src", "view", "geometry.h"), encoding="utf-8") as f:
        text = f.read()
    return {m.group(2): int(m.group(3), 0) for m in re.finditer(
        r"constexpr (int|color_t) (\w+) = (0x[0-9A-Fa-f]+|-?\d+);", text)}


def rgb(colour):
    """A 0xRRGGBB number as the (r, g, b) of a screenshot's pixel."""
    return tuple(seen(bytes((colour >> 16 & 0xFF, colour >> 8 & 0xFF, colour & 0xFF))))


def boxes():
    """The view's named boxes (src/view/geometry.h, NAME_BOX): NAME -> x, y, w, h."""
    import re
    with open(os.path.join(SOURCE, "src", "view", "geometry.h"), encoding="utf-8") as f:
        text = f.read()
    return {m.group(1): tuple(int(v) for v in m.group(2, 3, 4, 5)) for m in re.finditer(
        r"constexpr Box (\w+)_BOX\{\.x = (-?\d+), \.y = (-?\d+), \.w = (-?\d+), \.h = (-?\d+)\};",
        text)}


def sign_box(name):
    """A sign's box over the frame (PAUSE, BANNER, HELP): x, y, w, h."""
    return boxes()[name]


def has_sign(name):
    """A test of a screenshot: whether it shows the sign's border and fill."""
    g = geometry()
    x, y, _, _ = sign_box(name)
    edge, fill, inset = rgb(g["SIGN_EDGE"]), rgb(g["SIGN_FILL"]), g["SIGN_BORDER"]
    return lambda shot: shot.pixel(x, y) == edge and shot.pixel(x + inset, y + inset) == fill


def outside_sign(name, shot, frame):
    """The pixels where shot differs from frame outside the sign's box, and
    whether they differ inside it at all."""
    bx, by, bw, bh = sign_box(name)
    changed = shot.differences(frame)
    out = [(x, y) for x, y in changed if not (bx <= x < bx + bw and by <= y < by + bh)]
    return out, len(changed) > len(out)


# --- the scene as it should look -------------------------------------------------

def town(pics):
    """The town area (720 x 690) as every frame draws it before the riders."""
    scene = blank(720, shared()["height"])
    for i in range(9):
        for j in range(9):
            scene.paste(80 * j, 80 * i, pics["House2.vzk"])
    return scene
