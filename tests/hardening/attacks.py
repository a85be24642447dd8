#!/usr/bin/env python3
"""Attacks on the real programs from outside: the key-press wait in a real
pseudo-terminal (keys of several bytes, the signals of a terminal, a stop and
a continue), order files that never end or would run the tick counter out,
statistics files ended by every signal, owned by another user or looped,
speed settings too small or too large to honour, and the X server killed in
the middle of a run.

Each row of ATTACKS names the attack, the check that runs it and its
arguments. The key-press wait runs as an interactive shell starts a job: the
program in a process group of its own, in the foreground of the terminal of
its session, so that Ctrl-Z really stops it.
"""

import base64
import errno
import os
import resource
import select
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import termios
import threading
import time
import unittest

import hostile
import harness
from order_files import headless_env

ONE_ORDER = "1 0 2 4 10 12\n"
BATCH = "takeaway-batch"
# An order every 40 ticks to tick 4000: a report larger than a pipe and the
# program's buffer together, so that a run nobody reads stalls in its middle.
LONG_ORDERS = "".join("%d %d 8 8 8 10\n" % (k + 1, 40 * k) for k in range(101))
# The signals that end a process and can be caught (the realtime ones by
# their ends).
ENDING_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGPIPE, signal.SIGQUIT,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGALRM, signal.SIGXCPU,
                  signal.SIGVTALRM, signal.SIGPROF, signal.SIGIO, signal.SIGPWR, signal.SIGABRT,
                  signal.SIGRTMIN, signal.SIGRTMAX)
STATS_HEADER = "tick,money,accepted,completed,fined,riders,delivered,fined_ids\n"

# Runs as the session leader of a pseudo-terminal: starts the program as a
# foreground job and tells on its standard output what becomes of it.
JOB_SHELL = r"""
import ctypes, fcntl, os, resource, signal, sys, termios
tty, program = int(sys.argv[1]), sys.argv[2]
fcntl.ioctl(tty, termios.TIOCSCTTY, 0)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(tty, os.getpid())
    for sig in (signal.SIGTTOU, signal.SIGPIPE, signal.SIGXFSZ, signal.SIGINT):
        signal.signal(sig, signal.SIG_DFL)
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # SIGQUIT leaves no core
    ctypes.CDLL(None).prctl(1, signal.SIGKILL)  # PR_SET_PDEATHSIG
    os.dup2(tty, 0)
    os.dup2(tty, 1)
    os.close(tty)
    os.execv(program, [program])
print("pid", pid, flush=True)
while True:
    _, status = os.waitpid(pid, os.WUNTRACED | os.WCONTINUED)
    if os.WIFSTOPPED(status):
        print("stopped", os.WSTOPSIG(status), flush=True)
    elif os.WIFCONTINUED(status):
        print("continued", flush=True)
    elif os.WIFSIGNALED(status):
        print("signaled", os.WTERMSIG(status), flush=True)
        break
    else:
        print("exited", os.WEXITSTATUS(status), flush=True)
        break
"""


class Display(hostile.Session):
    """An X server of its own and a scratch folder with the pictures (and
    sales, when given); the test starts the program there itself."""

    def _start_program(self, hold, keep_stdin_open, argv, extra_env):
        pass

    def close(self):
        streams = [s for p in self.procs for s in (p.stdin, p.stdout, p.stderr) if s]
        super().close()
        for s in streams:
            s.close()

    def start(self, argv, env, **popen):
        p = subprocess.Popen(argv, cwd=self.folder, env=env,
                             preexec_fn=harness._own_group_dying_with_us, **popen)
        self.procs.append(p)
        return p


class Terminal:
    """takeaway run to its key-press wait on a pseudo-terminal of its own."""

    def __init__(self, display):
        self.master, self.slave = os.openpty()
        self.modes = termios.tcgetattr(self.slave)
        self.out = b""
        self.events = []
        self.err = tempfile.TemporaryFile()
        env = harness.with_language(dict(display.env, TAKEAWAY_SPEED="0"))
        env.pop("TAKEAWAY_HOLD", None)
        self.shell = display.start(
            [sys.executable, "-c", JOB_SHELL, str(self.slave), hostile.program()], env,
            pass_fds=(self.slave,), stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
            stderr=self.err)
        self.pid = int(self.wait_event("pid").split()[1])

    def close(self):
        try:
            os.kill(self.pid, signal.SIGKILL)
        except (AttributeError, ProcessLookupError):
            pass
        os.close(self.master)
        os.close(self.slave)
        self.err.close()

    def pump(self, done, what):
        """Takes the program's output and the shell's news until done() holds."""
        deadline = time.monotonic() + harness.TIMEOUT
        while not done():
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s; events %s; output ends %r"
                                     % (what, self.events, self.out[-200:]))
            ready, _, _ = select.select([self.master, self.shell.stdout], [], [], 0.05)
            if self.master in ready:
                try:
                    self.out += os.read(self.master, 65536)
                except OSError as e:
                    if e.errno != errno.EIO:
                        raise
            if self.shell.stdout in ready:
                line = self.shell.stdout.readline().decode().strip()
                if line:
                    self.events.append(line)

    def wait_event(self, kind):
        self.pump(lambda: any(e.split()[0] == kind for e in self.events), kind)
        event = next(e for e in self.events if e.split()[0] == kind)
        self.events.remove(event)
        return event

    def lflag(self):
        return termios.tcgetattr(self.slave)[3]

    def raw(self):
        return self.lflag() & (termios.ICANON | termios.ECHO) == 0

    def wait_raw(self):
        self.pump(lambda: harness.PROMPT in self.out and self.raw(), "the raw key-press wait")

    def unread(self):
        """What is still waiting in the terminal's input, complete line or not."""
        modes = termios.tcgetattr(self.slave)
        raw = [list(m) if isinstance(m, list) else m for m in modes]
        raw[3] &= ~termios.ICANON
        raw[6][termios.VMIN], raw[6][termios.VTIME] = 0, 0
        termios.tcsetattr(self.slave, termios.TCSANOW, raw)
        try:
            return os.read(self.slave, 65536)
        finally:
            termios.tcsetattr(self.slave, termios.TCSANOW, modes)

    def stderr(self):
        self.err.seek(0)
        return self.err.read().decode(errors="replace")


def learnt_syscall(script, found):
    """The number /proc/PID/syscall shows for a process blocked in a call,
    learnt from one that runs script (given the read end of a pipe) and is
    then seen in a call whose fields found() takes, so that no table of
    machines is needed."""
    r, w = os.pipe()
    p = subprocess.Popen([sys.executable, "-c", script % r], pass_fds=(r,))
    try:
        deadline = time.monotonic() + harness.TIMEOUT
        while time.monotonic() < deadline:
            fields = blocked_in(p.pid)
            if fields and found(fields, r):
                return fields[0]
            time.sleep(0.01)
        raise AssertionError("no process seen blocked in the call of %r" % script)
    finally:
        os.write(w, b"x")
        p.wait()
        os.close(r)
        os.close(w)


def read_syscall():
    """read(2): its first argument is the pipe."""
    return learnt_syscall("import os; os.read(%d, 1)", lambda fields, r: fields[1] == hex(r))


def poll_syscall():
    """poll(2) of one descriptor, which waits for ever: its second argument is 1."""
    return learnt_syscall("import select; s = select.poll(); s.register(%d); s.poll()",
                          lambda fields, r: fields[2] == "0x1")


def blocked_in(pid):
    """The system call and arguments the process's main thread waits in, or None."""
    try:
        with open("/proc/%d/syscall" % pid) as f:
            fields = f.read().split()
    except OSError:
        return None
    return fields if fields and fields[0] != "running" and len(fields) > 1 else None


def run_batch_like(folder, program, env):
    return subprocess.run([os.path.join(harness.BUILD, program)], cwd=folder, env=env,
                          stdin=subprocess.DEVNULL, capture_output=True, timeout=harness.TIMEOUT)


class Attacks(unittest.TestCase):
    def folder(self, sales=None):
        folder = tempfile.mkdtemp(prefix="takeaway-attack-")
        self.addCleanup(subprocess.run, ["rm", "-rf", folder])
        if isinstance(sales, bytes):
            with open(os.path.join(folder, "sales.txt"), "wb") as f:
                f.write(sales)
        elif sales is not None:
            os.symlink(sales, os.path.join(folder, "sales.txt"))
        return folder

    # --- the key-press wait ------------------------------------------------------

    def at_the_wait(self, attack):
        """Runs one order to the key-press wait, attacks it there, and checks that
        the terminal is left as it was found with nothing of the attack unread."""
        with Display(sales=ONE_ORDER) as display:
            tty = Terminal(display)
            try:
                tty.wait_raw()
                ending = attack(tty)
                self.assertEqual(tty.wait_event(ending.split()[0]), ending, tty.stderr())
                self.assertEqual(termios.tcgetattr(tty.slave), tty.modes,
                                 "the terminal's modes as before the run")
                self.assertEqual(tty.unread(), b"", "nothing left for the shell to read")
            finally:
                tty.close()

    def key(self, keys, ending="exited 0"):
        def press(tty):
            os.write(tty.master, keys)
            return ending
        self.at_the_wait(press)

    def paste_while_held_up(self, paste):
        """A paste that arrives while the program is held up past the key's
        rest (by a busy machine; here it is stopped in its wait for the rest)
        is dropped all the same, not left for the shell. Tried again when the
        program went through its rest before it could be stopped there."""
        polling = poll_syscall()
        # The rest's poll is of the terminal alone; the wait for the first
        # byte polls the window's answer too.
        def resting():
            fields = blocked_in(tty.pid) or ["", "", ""]
            return fields[0] == polling and fields[2] == "0x1"

        for _ in range(5):
            with Display(sales=ONE_ORDER) as display:
                tty = Terminal(display)
                try:
                    tty.wait_raw()
                    os.write(tty.master, paste[:1])
                    deadline = time.monotonic() + 0.04  # within the key's rest of 50 ms
                    while time.monotonic() < deadline and not resting():
                        pass
                    if not resting():
                        continue
                    os.kill(tty.pid, signal.SIGSTOP)
                    self.assertEqual(tty.wait_event("stopped"), "stopped %d" % signal.SIGSTOP)
                    os.write(tty.master, paste[1:])
                    time.sleep(0.1)  # the key's rest is over
                    os.kill(tty.pid, signal.SIGCONT)
                    self.assertEqual(tty.wait_event("exited"), "exited 0", tty.stderr())
                    self.assertEqual(termios.tcgetattr(tty.slave), tty.modes)
                    self.assertEqual(tty.unread(), b"", "nothing left for the shell to read")
                    return
                finally:
                    tty.close()
        self.fail("the program was never seen waiting for the rest of its key")

    def ending_signal(self, sig):
        def send(tty):
            os.kill(tty.pid, sig)
            return "signaled %d" % sig
        self.at_the_wait(send)

    def type_ahead(self, keys):
        """Keys typed during the run are no answer: at the prompt the program
        waits for its terminal (in a read, or in a poll of it and of the
        window's answer), and leaves on a key pressed after it."""
        reading, polling = read_syscall(), poll_syscall()
        with Display(sales=ONE_ORDER) as display:
            tty = Terminal(display)
            try:
                os.write(tty.master, keys)
                tty.wait_raw()

                def waiting():
                    fields = blocked_in(tty.pid)
                    return fields is not None and (fields[:2] == [reading, "0x0"] or
                                                   fields[0] == polling and fields[2] == "0x2")

                tty.pump(lambda: waiting() or any(e.startswith("exited") for e in tty.events),
                         "the wait for a key, or the end")
                self.assertFalse(tty.events, "the typed keys answered the prompt")
                os.write(tty.master, b"k")
                self.assertEqual(tty.wait_event("exited"), "exited 0", tty.stderr())
                self.assertEqual(termios.tcgetattr(tty.slave), tty.modes)
                self.assertEqual(tty.unread(), b"", "nothing left for the shell to read")
            finally:
                tty.close()

    def stop_and_continue(self, _):
        def suspend(tty):
            os.write(tty.master, b"\x1a")  # Ctrl-Z: SIGTSTP from the terminal
            self.assertEqual(tty.wait_event("stopped"), "stopped %d" % signal.SIGTSTP)
            self.assertEqual(termios.tcgetattr(tty.slave), tty.modes,
                             "while stopped the shell has its terminal back")
            os.kill(tty.pid, signal.SIGCONT)
            tty.pump(tty.raw, "raw mode again after SIGCONT")
            os.write(tty.master, b"q")  # one key, without Enter
            return "exited 0"
        self.at_the_wait(suspend)

    # --- order files ----------------------------------------------------------------

    def refused(self, sales, message):
        """Both programs refuse the file before anything starts, with the message."""
        folder = self.folder(sales)
        for program in (BATCH, "takeaway"):
            with self.subTest(program=program):
                got = run_batch_like(folder, program, headless_env())
                self.assertEqual((got.returncode, got.stdout), (1, b""), got.stderr.decode())
                self.assertEqual(got.stderr.decode(), "sales.txt " + message + "\n")

    def runs(self, sales):
        """The batch runner accepts the file: its first report comes."""
        folder = self.folder(sales)
        p = subprocess.Popen([os.path.join(harness.BUILD, BATCH)], cwd=folder,
                             env=harness.with_language(os.environ), stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        try:
            first = p.stdout.read(len("时间：0\n".encode()))
            self.assertEqual(first.decode(), "时间：0\n")
        finally:
            p.kill()
            _, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertNotIn("sales.txt", err.decode())

    def endless_lines(self, lines):
        """The order file as a stream of `lines` line ends, then an x."""
        folder = self.folder()
        fifo = os.path.join(folder, "sales.txt")
        os.mkfifo(fifo)

        def write():
            try:
                with open(fifo, "wb") as f:
                    block = b"\n" * (1 << 20)
                    for _ in range(lines // len(block)):
                        f.write(block)
                    f.write(b"\n" * (lines % len(block)) + b"x")
            except BrokenPipeError:
                pass

        writer = threading.Thread(target=write, daemon=True)
        writer.start()
        got = subprocess.run([os.path.join(harness.BUILD, BATCH)], cwd=folder,
                             env=harness.with_language(os.environ), stdin=subprocess.DEVNULL,
                             capture_output=True, timeout=300)
        writer.join(harness.TIMEOUT)
        self.assertEqual(got.returncode, 1)
        self.assertEqual(got.stderr.decode(), "sales.txt 第 %d 行：第 1 条记录的编号（第 1 个数）“x”不是整数\n"
                         % (lines + 1))

    # --- output files -----------------------------------------------------------------

    def with_stats(self, orders=LONG_ORDERS):
        """A folder with the orders in o.txt and an old statistics file s.csv."""
        folder = self.folder()
        for name, text in (("o.txt", orders), ("s.csv", "old\n")):
            with open(os.path.join(folder, name), "w") as f:
                f.write(text)
        return folder

    def batch(self, folder, args, **kw):
        return subprocess.run([os.path.join(harness.BUILD, BATCH)] + args, cwd=folder,
                              env=harness.with_language(os.environ), stdin=subprocess.DEVNULL,
                              capture_output=True, timeout=harness.TIMEOUT, **kw)

    def ended_mid_run(self, sig):
        """Ended by sig while its statistics are in their temporary file: the
        folder shows what was there before, the old file as it was."""
        folder = self.with_stats()
        before = sorted(os.listdir(folder))

        def defaults():
            signal.signal(sig, signal.SIG_DFL)
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        p = subprocess.Popen([os.path.join(harness.BUILD, BATCH), "--stats", "s.csv", "o.txt"],
                             cwd=folder, env=harness.with_language(os.environ),
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.DEVNULL, preexec_fn=defaults)
        try:
            # Its output then stalls in the pipe, with the run half done.
            self.assertEqual(p.stdout.read(len("时间：0\n".encode())), "时间：0\n".encode())
            temps = [n for n in os.listdir(folder) if n.startswith(".s.csv.")]
            self.assertEqual(len(temps), 1, "the rows go to a temporary file")
            os.kill(p.pid, sig)
            self.assertEqual(p.wait(timeout=harness.TIMEOUT), -sig)
        finally:
            p.kill()
            p.communicate()
        self.assertEqual(sorted(os.listdir(folder)), before)
        with open(os.path.join(folder, "s.csv")) as f:
            self.assertEqual(f.read(), "old\n")

    def another_users_file(self, mode):
        """As root, --stats over another user's file: the new file is that
        user's, with its permissions but no set-id or sticky bit."""
        if os.getuid() != 0:
            self.skipTest("only root may give a file to another user")
        folder = self.with_stats(ONE_ORDER)
        old = os.path.join(folder, "s.csv")
        os.chown(old, 12345, 12346)
        os.chmod(old, mode)
        r = self.batch(folder, ["--stats", "s.csv", "o.txt"])
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        st = os.stat(old)
        self.assertEqual((st.st_uid, st.st_gid, oct(stat.S_IMODE(st.st_mode))),
                         (12345, 12346, oct(mode & 0o777)))
        with open(old) as f:
            self.assertEqual(f.readline(), STATS_HEADER)

    def stats_refused(self, links, reason):
        """--stats s.csv refused with the reason, and nothing changed."""
        folder = self.with_stats(ONE_ORDER)
        os.unlink(os.path.join(folder, "s.csv"))
        for name, target in links:
            os.symlink(target, os.path.join(folder, name))
        before = sorted(os.listdir(folder))
        r = self.batch(folder, ["--stats", "s.csv", "o.txt"])
        self.assertEqual((r.returncode, r.stdout, r.stderr.decode()),
                         (1, b"", "无法写入统计文件 s.csv：%s\n" % reason))
        self.assertEqual(sorted(os.listdir(folder)), before)
        for name, target in links:
            self.assertEqual(os.readlink(os.path.join(folder, name)), target)

    def ended_before_the_window(self, sig):
        """Ended by sig while the window is still opening (an X server that
        takes the connection and never answers): the record it made goes."""
        with socket.socket() as server:
            server.bind(("127.0.0.1", 0))
            server.listen()
            port = server.getsockname()[1]
            if port < 6000:
                self.skipTest("no port above 6000 to be display %d" % (port - 6000))
            folder = self.folder()
            env = harness.with_language(dict(os.environ, DISPLAY="127.0.0.1:%d" % (port - 6000)))
            for k in ("WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
                env.pop(k, None)

            def defaults():
                signal.signal(sig, signal.SIG_DFL)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

            p = subprocess.Popen([hostile.program(), "--record", "new.txt"], cwd=folder, env=env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE, preexec_fn=defaults)
            try:
                server.settimeout(harness.TIMEOUT)
                client, _ = server.accept()  # the program is opening its window
                self.assertEqual(os.listdir(folder), ["new.txt"], "the record is made first")
                os.kill(p.pid, sig)
                self.assertEqual(p.wait(timeout=harness.TIMEOUT), -sig, p.stderr.read())
                client.close()
            finally:
                p.kill()
                p.communicate()
        self.assertEqual(os.listdir(folder), [])

    def writer_gone(self, written):
        """The order file is a shell's pipe whose writer has gone, as in
        takeaway-batch <(...): read to its end, never waited for."""
        folder = self.folder()
        read, write = os.pipe()
        os.write(write, written.encode())
        os.close(write)
        try:
            r = self.batch(folder, ["/dev/fd/%d" % read], pass_fds=(read,))
        finally:
            os.close(read)
        err = "" if written else "/dev/fd/%d 里没有订单：这次运行永远不会结束\n" % read
        self.assertEqual((r.returncode, r.stderr.decode()), (0 if written else 3, err))
        self.assertTrue(r.stdout.startswith("时间：0\n".encode()))

    # --- speed settings ---------------------------------------------------------------

    def bad_hold(self, items, shown):
        """Each bad item of TAKEAWAY_HOLD is said on a line of its own, shown
        as every name is, and the run goes on to its end."""
        with Display(sales=ONE_ORDER) as display:
            env = harness.with_language(dict(display.env, TAKEAWAY_SPEED="0",
                                             TAKEAWAY_HOLD=items))
            p = display.start([hostile.program()], env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            err = p.communicate(timeout=harness.TIMEOUT)[1].decode().splitlines()
            self.assertEqual(p.returncode, 0)
            self.assertEqual(err, ["TAKEAWAY_HOLD 中的 %s 不是帧号，已忽略" % s for s in shown])

    def bad_speed(self, value):
        """Reported, and the real pace kept: frames 1 to 120 take 1.5 seconds at
        80 frames per second. Half of that is a bound no machine can beat, so it
        never fails a sound program; with no waits the frames come in a fraction."""
        with Display(sales=ONE_ORDER) as display:
            env = harness.with_language(dict(display.env, TAKEAWAY_SPEED=value,
                                             TAKEAWAY_HOLD="0,120"))
            p = display.start([hostile.program()], env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            lines = []

            def until(text):
                deadline = time.monotonic() + harness.TIMEOUT
                while text not in lines:
                    if time.monotonic() > deadline or p.poll() is not None:
                        raise AssertionError("no %r; stderr: %s" % (text, lines))
                    if select.select([p.stderr], [], [], 0.1)[0]:
                        lines.append(p.stderr.readline().decode().rstrip("\n"))

            until("takeaway: held frame 0")
            self.assertIn("TAKEAWAY_SPEED 的值 “%s” 应为 0 或 0.01 到 1000 之间的数，按正常速度运行"
                          % value, lines)
            started = time.monotonic()
            os.kill(p.pid, signal.SIGUSR1)
            until("takeaway: held frame 120")
            self.assertGreaterEqual(time.monotonic() - started, 0.75,
                                    "120 frames at the real pace of 80 a second")

    # --- the display ----------------------------------------------------------------------

    def hostile_driver(self, value):
        """A video driver's name that would retitle the terminal: SDL's reason
        quotes it, and the message shows it escaped."""
        env = dict(headless_env(), SDL_VIDEODRIVER=value)
        got = run_batch_like(self.folder(ONE_ORDER), "takeaway", env)
        err = got.stderr.decode()
        self.assertEqual(got.returncode, 1, err)
        self.assertTrue(err.startswith("无法打开图形窗口："), err)
        self.assertIn("evil\\x1B]0;PWNED\\x07", err)
        self.assertFalse(set(err) & {"\x1b", "\x07"}, err)

    def x_server_killed(self, held, language, said):
        """The X server killed while the run is held at a frame: the program
        says it lost the display, in its own words, and ends with 1."""
        with Display(sales=ONE_ORDER) as display:
            env = harness.with_language(dict(display.env, TAKEAWAY_SPEED="0",
                                             TAKEAWAY_HOLD=str(held)), language)
            p = display.start([hostile.program()], env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            first = p.stderr.readline().decode().rstrip("\n")
            self.assertEqual(first, "takeaway: held frame %d" % held)
            xvfb = display.procs[0]
            xvfb.kill()
            xvfb.wait(harness.TIMEOUT)
            status = p.wait(harness.TIMEOUT)
            rest = p.stderr.read().decode()
        self.assertEqual((status, rest), (1, said + "\n"))

    # --- the table ----------------------------------------------------------------------

    ATTACKS = [
        # at the key-press wait
        ("right arrow", key, b"\x1b[C"),
        ("F1", key, b"\x1bOP"),
        ("F5", key, b"\x1b[15~"),
        ("a Chinese character", key, "中".encode()),
        ("a pasted command line", key, b"echo leaked\n" * 40),
        ("a paste that comes while the program is held up", paste_while_held_up,
         b"echo leaked\n" * 40),
        ("Ctrl-C", key, b"\x03", "signaled %d" % signal.SIGINT),
        ("Ctrl-\\", key, b"\x1c", "signaled %d" % signal.SIGQUIT),
        ("SIGTERM", ending_signal, signal.SIGTERM),
        ("SIGHUP", ending_signal, signal.SIGHUP),
        ("SIGINT", ending_signal, signal.SIGINT),
        ("SIGQUIT", ending_signal, signal.SIGQUIT),
        ("Ctrl-Z, then SIGCONT", stop_and_continue, None),
        ("keys typed during the run", type_ahead, b"typed ahead\nand more \x1b[A"),
        # order files
        ("/dev/zero as sales.txt", refused, "/dev/zero",
         "第 1 行：第 1 条记录的编号（第 1 个数）“" + "\\x00" * 32 + "…”不是整数"),
        ("2^31 line ends, then x", endless_lines, 1 << 31),
        ("an order that can never be placed", refused, b"1 2147483647 0 0 2 2\n",
         "第 1 行：第 1 条记录的时间（第 2 个数）是 2147483647，应不大于 2000000000"),
        ("an order placed in tick 2^31 - 1", refused, b"1 2147483646 2 4 10 12\n",
         "第 1 行：第 1 条记录的时间（第 2 个数）是 2147483646，应不大于 2000000000"),
        ("the latest time", runs, b"1 2000000000 2 4 10 12\n"),
        # characters that draw nothing or look like a space, shown as bytes: no
        # refusal seems to refuse a plain number
        ("a doubled byte-order mark", refused, base64.b64decode("77u/77u/MSAwIDIgNCAxMCAxMgo="),
         "第 1 行：第 1 条记录的编号（第 1 个数）“\\xEF\\xBB\\xBF1”不是整数"),
        ("a left-to-right mark", refused, base64.b64decode("MSAwIDIgNOKAjiAxMCAxMgo="),
         "第 1 行：第 1 条记录的餐馆列（第 4 个数）“4\\xE2\\x80\\x8E”不是整数"),
        ("a no-break space", refused, base64.b64decode("MSAwIDLCoDQgMTAgMTIK"),
         "第 1 行：第 1 条记录的餐馆行（第 3 个数）“2\\xC2\\xA04”不是整数"),
        ("a zero-width space", refused, "1 0\u200b 2 4 10 12".encode(),
         "第 1 行：第 1 条记录的时间（第 2 个数）“0\\xE2\\x80\\x8B”不是整数"),
        ("a right-to-left mark", refused, "1 0 2 4 10 \u200f12".encode(),
         "第 1 行：第 1 条记录的食客列（第 6 个数）“\\xE2\\x80\\x8F12”不是整数"),
        ("a line separator", refused, "1\u2028 0 2 4 10 12".encode(),
         "第 1 行：第 1 条记录的编号（第 1 个数）“1\\xE2\\x80\\xA8”不是整数"),
        ("a backslash that looks like an escape", refused, b"1 0 2 4 \\x31 12",
         "第 1 行：第 1 条记录的食客行（第 5 个数）“\\x5Cx31”不是整数"),
        # U+009F, the last C1 control; E4 B8 then a byte that is no continuation
        ("U+009F", refused, b"1 0 2 4 10 \xc2\x9f",
         "第 1 行：第 1 条记录的食客列（第 6 个数）“\\xC2\\x9F”不是整数"),
        ("a bad third byte", refused, b"1 0 2 4 10 \xe4\xb8A",
         "第 1 行：第 1 条记录的食客列（第 6 个数）“\\xE4\\xB8A”不是整数"),
        # a token of zeros cut at the head's length, then out of range where it ends
        ("a token longer than its head", refused, b"1 0 2 4 10 " + b"0" * 40 + b"123456789012",
         "第 1 行：第 1 条记录的食客列（第 6 个数）“" + "0" * 32 + "…”超出 32 位整数的范围"),
        # TAKEAWAY_HOLD's items
        ("TAKEAWAY_HOLD's bad items", bad_hold,
         " 5,+7,\x1b]0;PWNED\x07,1\nfake,\udcff9,-1",
         ["“ 5”", "“+7”", "“\\x1B]0;PWNED\\x07”", "“1\\x0Afake”", "“\\xFF9”", "“-1”"]),
        ("the earliest time", runs, b"1 -2147483648 2 4 10 12\n"),
        # output files
        *zip(["%s while the statistics are written" % sig.name for sig in ENDING_SIGNALS],
             [ended_mid_run] * len(ENDING_SIGNALS), ENDING_SIGNALS),
        ("SIGINT while the window opens, with --record", ended_before_the_window, signal.SIGINT),
        ("SIGTERM while the window opens, with --record", ended_before_the_window,
         signal.SIGTERM),
        ("SIGQUIT while the window opens, with --record", ended_before_the_window,
         signal.SIGQUIT),
        ("--stats over another user's setuid file", another_users_file, 0o4771),
        ("--stats over another user's setuid, setgid file", another_users_file, 0o6777),
        ("--stats over another user's sticky file", another_users_file, 0o1640),
        ("--stats a link to itself", stats_refused, [("s.csv", "s.csv")],
         "符号链接太多层，也许连成了环"),
        ("--stats a loop of two links", stats_refused, [("s.csv", "t.csv"), ("t.csv", "s.csv")],
         "符号链接太多层，也许连成了环"),
        ("--stats through a file as a folder", stats_refused, [("s.csv", "o.txt/s.csv")],
         "路径中有一段不是文件夹"),
        ("orders from a pipe whose writer has gone, empty", writer_gone, ""),
        ("orders from a pipe whose writer has gone", writer_gone, ONE_ORDER),
        # speed settings
        ("speed 1e-12", bad_speed, "1e-12"),
        ("speed 1e-300", bad_speed, "1e-300"),
        ("speed 5e-324", bad_speed, "5e-324"),
        ("speed 1e300", bad_speed, "1e300"),
        ("speed 1e999", bad_speed, "1e999"),
        # the display
        ("a hostile SDL_VIDEODRIVER", hostile_driver, "evil\x1b]0;PWNED\x07"),
        ("the X server killed mid-run", x_server_killed, harness.frame_number(3, 1, 20),
         harness.ZH, "与显示服务器的连接断开了"),
        ("the X server killed mid-run, in English", x_server_killed, harness.frame_number(3, 1, 20),
         harness.EN, "the connection to the display server is lost"),
    ]

    def test_attacks(self):
        for name, check, *args in self.ATTACKS:
            with self.subTest(name):
                check(self, *args)


if __name__ == "__main__":
    hostile.take_arguments()
    unittest.main()
