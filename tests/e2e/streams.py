#!/usr/bin/env python3
"""Hostile standard streams and order files that cannot be had, against both
real programs: closed descriptors 0, 1 and 2 in each mode, a full device, a
pipe nobody reads, a write that fails only when the window closes, and what
each failure to get the order file gives. The window runs in a private Xvfb
at speed 0."""

import os
import resource
import select
import shutil
import signal
import subprocess
import tempfile
import time
import unittest

import harness
from harness import frame_number

ONE = "1 0 2 4 10 12\n"
W, B = "takeaway", "takeaway-batch"
CLOSED = "标准输出已关闭：报告无法送出"
FULL = "写入标准输出失败：设备上没有空间了"
BROKEN = "写入标准输出失败：读取的一方已经关闭"
NOBODY = 65534


def as_nobody():
    """A permission is no obstacle to root: the unreadable cases drop to nobody."""
    if os.getuid() == 0:
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)


def ignore_sigpipe():
    signal.signal(signal.SIGPIPE, signal.SIG_IGN)


def path(program):
    return os.path.join(harness.BUILD, program)


def stderr_line(p):
    """The next line the process writes to standard error."""
    line = b""
    deadline = time.monotonic() + harness.TIMEOUT
    while not line.endswith(b"\n"):
        if time.monotonic() > deadline or not select.select([p.stderr], [], [], 0.1)[0] and \
                p.poll() is not None:
            raise AssertionError("no line on standard error; so far %r" % line)
        if select.select([p.stderr], [], [], 0)[0]:
            byte = os.read(p.stderr.fileno(), 1)
            if not byte:
                raise AssertionError("standard error closed; so far %r" % line)
            line += byte
    return line.decode().rstrip("\n")


def waiting_line(name):
    return "正在等待 %s 的另一端" % name


def files_in(folder):
    return sorted(os.listdir(folder))


class Streams(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = harness.Display()
        cls.folder = tempfile.mkdtemp(prefix="takeaway-streams-")
        with open(os.path.join(cls.folder, "sales.txt"), "w") as f:
            f.write(ONE)
        cls.env = harness.with_language(dict(cls.display.env, TAKEAWAY_SPEED="0"))
        cls.env.pop("TAKEAWAY_HOLD", None)
        cls.report = subprocess.run([path(B)], cwd=cls.folder, env=cls.env, check=True,
                                    capture_output=True, timeout=harness.TIMEOUT).stdout
        # The programs as nobody may run them, laid out as in the build, wherever
        # the build lies (a clone under a private folder is out of nobody's reach).
        cls.public = tempfile.mkdtemp(prefix="takeaway-public-")
        os.chmod(cls.public, 0o755)
        for part in ("bin", "share"):
            shutil.copytree(os.path.join(harness.BUILD, part), os.path.join(cls.public, part))

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.folder, ignore_errors=True)
        shutil.rmtree(cls.public, ignore_errors=True)

    def as_nobody_path(self, program):
        return os.path.join(self.public, "bin", program)

    def shell(self, program, args, redirect, stdout=subprocess.PIPE, cwd=None, before=""):
        """Runs the program with a shell redirection of its standard streams,
        after the shell's command `before`."""
        return subprocess.run(["sh", "-c", before + 'exec "$0" "$@" ' + redirect, path(program)] +
                              args, cwd=cwd or self.folder, env=self.env,
                              stdin=subprocess.DEVNULL, stdout=stdout, stderr=subprocess.PIPE,
                              preexec_fn=ignore_sigpipe, timeout=harness.TIMEOUT)

    def test_streams_in_file_mode(self):
        done = {W: self.report + harness.PROMPT + b"\n", B: self.report}
        # redirection, extra arguments, status, standard error, standard output is the report
        cases = [
            ("<&-", [], 0, "", True),
            ("2>&-", [], 0, None, True),
            (">&-", [], 1, CLOSED, False),
            (">&- 2>&- <&-", [], 1, None, False),
            (">/dev/full", [], 1, FULL, False),
            ("1</dev/null", [], 1, "写入标准输出失败：文件描述符无效或不能写入", False),
            (">/dev/full", ["--help"], 1, FULL, False),
            (">&-", ["--version"], 1, CLOSED, False),
        ]
        for program in (W, B):
            for redirect, args, status, err, whole in cases:
                with self.subTest(program=program, redirect=redirect, args=args):
                    r = self.shell(program, args, redirect)
                    self.assertEqual(r.returncode, status, r.stderr.decode())
                    if err is not None:
                        self.assertEqual(r.stderr.decode(), err + "\n" if err else "")
                    if whole:
                        self.assertEqual(r.stdout, done[program])

    def test_messages_in_english(self):
        """Each message of the streams above once in English, as a locale that
        is not Chinese gets it."""
        env = harness.with_language(self.env, harness.EN)
        loop = os.path.join(self.folder, "loop.txt")
        os.symlink("loop.txt", loop)
        self.addCleanup(os.unlink, loop)
        # program, arguments, redirection, standard error (status 1)
        for program, args, redirect, err in [
                (W, [], ">&-", "standard output is closed: the report cannot be delivered"),
                (B, [], ">/dev/full", "writing to standard output failed: no space left on the "
                 "device"),
                (B, ["--stats", "/dev/full"], "", "writing statistics file /dev/full failed: no "
                 "space left on the device"),
                (B, ["--stats", "sales.txt"], "", "cannot write statistics file sales.txt: it is "
                 "the order file sales.txt, which statistics never overwrite"),
                (B, ["/"], "", "/ is a folder, not an order file"),
                (W, ["loop.txt"], "", "cannot open order file loop.txt: too many levels of "
                 "symbolic links, perhaps a loop"),
        ]:
            with self.subTest(program=program, args=args, redirect=redirect):
                r = subprocess.run(["sh", "-c", 'exec "$0" "$@" ' + redirect, path(program)] +
                                   args, cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                   capture_output=True, preexec_fn=ignore_sigpipe,
                                   timeout=harness.TIMEOUT)
                self.assertEqual((r.returncode, r.stderr.decode()), (1, err + "\n"))
        fifo = os.path.join(self.folder, "orders.fifo")
        os.mkfifo(fifo)
        self.addCleanup(os.unlink, fifo)
        p = subprocess.Popen([path(B), fifo], cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        try:
            self.assertEqual(stderr_line(p), "waiting for the other end of " + fifo)
            with open(fifo, "w"):
                pass  # a writer that sends nothing
            self.assertEqual(stderr_line(p), fifo + " holds no order: this run would never end")
            self.assertEqual(p.wait(harness.TIMEOUT), 3)
        finally:
            p.kill()
            p.wait()
            p.stderr.close()

    def test_batch_only_outputs(self):
        # arguments, redirection, message, whether the whole report still goes out
        for args, redirect, err, whole in [
                (["--summary"], ">/dev/full", FULL, False),
                (["--stats", "/dev/full"], "", "写入统计文件 /dev/full 失败：设备上没有空间了", True),
                (["--stats", "s.csv"], ">&-", CLOSED, False)]:
            with self.subTest(args=args, redirect=redirect):
                r = self.shell(B, args, redirect)
                self.assertEqual((r.returncode, r.stderr.decode()), (1, err + "\n"))
                if whole:
                    self.assertEqual(r.stdout, self.report)

    def test_a_file_size_limit(self):
        """A report onto a file that may not grow: a failed write with its
        reason, whatever SIGXFSZ would do."""
        for program in (W, B):
            with self.subTest(program=program):
                r = self.shell(program, [], ">big.txt", before="ulimit -f 1; ")
                self.assertEqual((r.returncode, r.stderr.decode()),
                                 (1, "写入标准输出失败：文件太大\n"))
                with open(os.path.join(self.folder, "big.txt"), "rb") as f:
                    self.assertEqual(f.read(), self.report[:512])
                os.unlink(os.path.join(self.folder, "big.txt"))

    def test_pipe_nobody_reads(self):
        for program in (W, B):
            with self.subTest(program=program):
                read, write = os.pipe()
                os.close(read)
                try:
                    r = self.shell(program, [], "", stdout=write)
                finally:
                    os.close(write)
                self.assertEqual((r.returncode, r.stderr.decode()), (1, BROKEN + "\n"))

    def test_streams_in_mouse_mode(self):
        # A closed or full standard output ends the run by itself.
        for redirect, err in ((">&-", CLOSED), (">/dev/full", FULL)):
            with self.subTest(redirect=redirect):
                r = self.shell(W, ["--mouse"], redirect)
                self.assertEqual((r.returncode, r.stderr.decode()), (1, err + "\n"))
        # A closed standard input or error is no failure: the run goes on
        # until the window is closed, and that ends it with 0.
        for redirect in ("<&-", "2>&-"):
            with self.subTest(redirect=redirect):
                with harness.Session(program="sh", args=[
                        "-c", 'exec "$0" "$@" ' + redirect, path(W), "--mouse"]) as s:
                    mark = "时间：3\n".encode()
                    s._wait(lambda: mark in s.out, "the report of tick 3")
                    s.close_window()
                    status = s.wait_exit()
                    err = list(s.err_lines)
                self.assertEqual((status, err), (0, []))

    def test_write_failing_in_a_mouse_session(self):
        """A mouse line that cannot be written ends the session at once."""
        held = frame_number(1, 0, 10)
        fifo = os.path.join(self.folder, "out.fifo")
        os.mkfifo(fifo)
        script = 'trap "" PIPE; out=$1; shift; exec "$0" "$@" >"$out"'
        try:
            with harness.Session(program="sh", args=["-c", script, path(W), fifo, "--mouse"],
                                 hold=[held]) as s:
                out = os.open(fifo, os.O_RDONLY)
                try:
                    s.wait_held(held)
                    first = os.read(out, 1 << 16)
                    self.assertTrue(first.startswith("时间：0\n".encode()), first)
                finally:
                    os.close(out)  # nobody reads from now on
                s.xdotool("mousemove --window WINDOW 100 100 mousedown 1")  # prints a line
                s.resume()
                status = s.wait_exit()
                err = [l for l in s.err_lines if not l.startswith("takeaway: held frame")]
        finally:
            os.unlink(fifo)
        self.assertEqual((status, err), (1, [BROKEN]))

    def test_order_file_that_cannot_be_had(self):
        def missing(folder):
            pass

        def unreadable(folder):
            with open(os.path.join(folder, "sales.txt"), "w") as f:
                f.write(ONE)
            os.chmod(os.path.join(folder, "sales.txt"), 0)

        def loop(folder):
            os.symlink("sales.txt", os.path.join(folder, "sales.txt"))

        def folder_(folder):
            os.mkdir(os.path.join(folder, "sales.txt"))

        NOT_OPENED = "无法打开订单文件 sales.txt："
        PERM, LOOP = "没有权限", "符号链接太多层，也许连成了环"
        MOUSE = "；改用鼠标派单"
        # how sales.txt is spoilt, the batch runner's line, the window
        # program's line and whether it runs mouse mode (else status 1)
        cases = [
            (missing, "找不到订单文件 sales.txt：takeaway-batch 只能运行订单文件", None, True),
            (unreadable, NOT_OPENED + PERM, NOT_OPENED + PERM + MOUSE, True),
            (loop, NOT_OPENED + LOOP, NOT_OPENED + LOOP + MOUSE, True),
            (folder_, "sales.txt 是一个文件夹，不是订单文件",
             "sales.txt 是一个文件夹，不是订单文件", False),
        ]
        for spoil, batch_line, window_line, mouse in cases:
            folder = tempfile.mkdtemp(prefix="takeaway-orders-")
            os.chmod(folder, 0o755)
            spoil(folder)
            try:
                for named in (False, True):
                    args = ["sales.txt"] if named else []
                    with self.subTest(case=spoil.__name__, named=named, program=B):
                        r = subprocess.run([self.as_nobody_path(B)] + args, cwd=folder,
                                           env=self.env, capture_output=True, preexec_fn=as_nobody,
                                           timeout=harness.TIMEOUT)
                        line = batch_line
                        if named and spoil is missing:
                            line = "找不到订单文件 sales.txt"
                        self.assertEqual((r.returncode, r.stderr.decode(), r.stdout),
                                         (1, line + "\n", b""))
                    with self.subTest(case=spoil.__name__, named=named, program=W):
                        if mouse and not named:
                            self.check_mouse_mode(folder, window_line)
                        else:
                            line = window_line or "找不到订单文件 sales.txt"
                            line = line.replace(MOUSE, "")
                            r = subprocess.run([self.as_nobody_path(W)] + args, cwd=folder,
                                               env=self.env, capture_output=True,
                                               preexec_fn=as_nobody,
                                               timeout=harness.TIMEOUT)
                            self.assertEqual((r.returncode, r.stderr.decode(), r.stdout),
                                             (1, line + "\n", b""))
            finally:
                shutil.rmtree(folder, ignore_errors=True)

    def test_stats_never_overwrite_the_orders(self):
        """Whatever name leads to the order file, --stats refuses it and leaves it."""
        folder = tempfile.mkdtemp(prefix="takeaway-stats-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in ("o.txt", "sales.txt"):
            with open(os.path.join(folder, name), "w") as f:
                f.write(ONE)
        os.symlink("o.txt", os.path.join(folder, "link.csv"))
        os.mkdir(os.path.join(folder, "sub"))
        # arguments, what the message calls the two files, whether stdin is o.txt
        cases = [
            (["--stats", "o.txt", "o.txt"], "o.txt", "o.txt", False),
            (["--stats", "sales.txt"], "sales.txt", "sales.txt", False),
            (["--stats", "./sub/../sales.txt"], "./sub/../sales.txt", "sales.txt", False),
            (["--stats", "link.csv", "o.txt"], "link.csv", "o.txt", False),
            (["--stats", "o.txt", "link.csv"], "o.txt", "link.csv", False),
            (["--stats", "/dev/stdin", "-"], "/dev/stdin", "标准输入", True),
            (["--stats", "o.txt", "-"], "o.txt", "标准输入", True),
        ]
        before = files_in(folder)
        for args, stats, orders, stdin in cases:
            with self.subTest(args=args):
                with open(os.path.join(folder, "o.txt"), "rb") as f:
                    r = subprocess.run([path(B)] + args, cwd=folder, env=self.env,
                                       stdin=f if stdin else subprocess.DEVNULL,
                                       capture_output=True, timeout=harness.TIMEOUT)
                self.assertEqual((r.returncode, r.stdout, r.stderr.decode()),
                                 (1, b"", "无法写入统计文件 %s：它就是订单文件 %s，统计不会覆盖订单\n"
                                  % (stats, orders)))
                for name in ("o.txt", "sales.txt"):
                    with open(os.path.join(folder, name)) as f:
                        self.assertEqual(f.read(), ONE, name)
                self.assertEqual(files_in(folder), before, "nothing left behind")

    def test_stats_replace_their_file_only_after_a_whole_run(self):
        folder = tempfile.mkdtemp(prefix="takeaway-stats-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        # An order every 40 ticks to tick 4000: a CSV of some 80 KiB, and a
        # report larger than a pipe and the program's buffer together.
        with open(os.path.join(folder, "long.txt"), "w") as f:
            f.write("".join("%d %d 8 8 8 10\n" % (k + 1, 40 * k) for k in range(101)))
        old = os.path.join(folder, "s.csv")

        def start_over():
            if os.path.exists(old):
                os.chmod(old, 0o640)
            with open(old, "w") as f:
                f.write("old\n")
            os.chmod(old, 0o640)

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))

        def unchanged(why):
            with open(old) as f:
                self.assertEqual(f.read(), "old\n", why)
            self.assertEqual(files_in(folder), ["long.txt", "s.csv"], "no temporary file left")

        # A folder that fills up halfway: the write fails, the old file stays,
        # and the report goes out to the end of the tick it failed in.
        start_over()
        whole = subprocess.run([path(B), "long.txt"], cwd=folder, env=self.env,
                               stdin=subprocess.DEVNULL, capture_output=True, check=True,
                               timeout=harness.TIMEOUT).stdout
        r = subprocess.run([path(B), "--stats", "s.csv", "long.txt"], cwd=folder, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True, preexec_fn=limited,
                           timeout=harness.TIMEOUT)
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "写入统计文件 s.csv 失败：文件太大\n"))
        ticks = harness.reports(r.stdout)[1:]
        self.assertGreater(len(ticks), 100, "the rows of some 4 KiB came before the failure")
        self.assertEqual(harness.reports(whole)[1:len(ticks) + 1], ticks, "whole reports")
        unchanged("a failed run")

        # Ended by a signal mid-run (standard output stalls in a pipe nobody
        # reads any more): the old file stays.
        start_over()
        p = subprocess.Popen([path(B), "--stats", "s.csv", "long.txt"], cwd=folder, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            self.assertEqual(p.stdout.read(len("时间：0\n".encode())), "时间：0\n".encode())
            p.terminate()
            self.assertEqual(p.wait(timeout=harness.TIMEOUT), -signal.SIGTERM)
        finally:
            p.kill()
            p.communicate()
        unchanged("an interrupted run")

        # A file the user may not write stays refused, though the folder
        # would take a new one.
        start_over()
        os.chmod(old, 0o444)
        os.chmod(folder, 0o777)
        r = subprocess.run([self.as_nobody_path(B), "--stats", "s.csv", "long.txt"], cwd=folder,
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, preexec_fn=as_nobody, timeout=harness.TIMEOUT)
        self.assertEqual((r.returncode, r.stderr.decode()),
                         (1, "无法写入统计文件 s.csv：没有权限\n"))
        unchanged("a file the user may not write")
        os.chmod(folder, 0o700)

        # A whole run replaces it, with the old file's permissions.
        start_over()
        r = subprocess.run([path(B), "--stats", "s.csv", "long.txt"], cwd=folder, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=harness.TIMEOUT)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        with open(old) as f:
            rows = f.read().splitlines()
        self.assertEqual(rows[0], "tick,money,accepted,completed,fined,riders,delivered,fined_ids")
        self.assertEqual(len(rows) - 1, len(harness.reports(r.stdout)) - 1)
        self.assertEqual(os.stat(old).st_mode & 0o777, 0o640)
        self.assertEqual(files_in(folder), ["long.txt", "s.csv"])

        # Through a link, to a file or to none yet: the link stays, the file
        # it leads to gets the rows.
        os.mkdir(os.path.join(folder, "sub"))
        for link, target in (("to-old.csv", "s.csv"), ("to-new.csv", "sub/new.csv")):
            with self.subTest(link=link):
                start_over()
                os.symlink(target, os.path.join(folder, link))
                r = subprocess.run([path(B), "--stats", link, "long.txt"], cwd=folder,
                                   env=self.env, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   timeout=harness.TIMEOUT)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(os.readlink(os.path.join(folder, link)), target)
                with open(os.path.join(folder, target)) as f:
                    self.assertEqual(f.read().splitlines(), rows)

        # Another user's file that this user may write but whose group it may
        # not give: that group's rights go to its own no further than others'.
        start_over()
        os.chown(old, 12345, 12345)
        os.chmod(old, 0o672)
        os.chmod(folder, 0o777)
        r = subprocess.run([self.as_nobody_path(B), "--stats", "s.csv", "long.txt"], cwd=folder,
                           env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                           stderr=subprocess.PIPE, preexec_fn=as_nobody, timeout=harness.TIMEOUT)
        os.chmod(folder, 0o700)
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        st = os.stat(old)
        self.assertEqual((st.st_uid, st.st_gid, oct(st.st_mode & 0o7777)),
                         (NOBODY, NOBODY, oct(0o622)))

    def test_stats_names_of_every_length(self):
        """A name as long as a name may be gets its temporary file beside it."""
        folder = tempfile.mkdtemp(prefix="takeaway-stats-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        with open(os.path.join(folder, "o.txt"), "w") as f:
            f.write(ONE)
        for name in ("a" * 248, "b" * 255, "中" * 85, "x" + "中" * 84 + "y"):
            with self.subTest(bytes=len(name.encode())):
                for existing in (False, True):
                    r = subprocess.run([path(B), "--stats", name, "o.txt"], cwd=folder,
                                       env=self.env, stdin=subprocess.DEVNULL,
                                       capture_output=True, timeout=harness.TIMEOUT)
                    self.assertEqual((r.returncode, r.stderr.decode()), (0, ""))
                    self.assertEqual(files_in(folder), sorted(["o.txt", name]))
                    with open(os.path.join(folder, name)) as f:
                        self.assertTrue(f.read().startswith("tick,money,"))
                os.unlink(os.path.join(folder, name))
        r = subprocess.run([path(B), "--stats", "c" * 256, "o.txt"], cwd=folder, env=self.env,
                           stdin=subprocess.DEVNULL, capture_output=True, timeout=harness.TIMEOUT)
        self.assertEqual((r.returncode, r.stdout, files_in(folder)), (1, b"", ["o.txt"]))
        # (the name is shown as its beginning and its end)
        self.assertEqual(r.stderr.decode(),
                         "无法写入统计文件 %s…%s：%s\n" % ("c" * 100, "c" * 100, "名字太长"))

    def test_stats_onto_a_standard_stream(self):
        """Statistics that are standard output or error by whatever name go
        out as they are made, each row after its report, and replace nothing:
        a redirection's file, and what an append found there, stay."""
        folder = tempfile.mkdtemp(prefix="takeaway-stats-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        with open(os.path.join(folder, "o.txt"), "w") as f:
            f.write(ONE)
        csv = self.shell(B, ["--stats", os.path.join(folder, "whole.csv"), "o.txt"], "",
                         cwd=folder)
        with open(os.path.join(folder, "whole.csv"), "rb") as f:
            header, *rows = f.read().splitlines(keepends=True)
        ticks = harness.reports(csv.stdout)[1:]
        self.assertEqual(len(rows), len(ticks))
        mixed = header + b"".join(t + r for t, r in zip(ticks, rows))
        os.symlink("out.txt", os.path.join(folder, "link.csv"))
        before = b"earlier\n"
        # --stats, the redirection, what out.txt holds after it (else the
        # report alone), what standard error holds
        cases = [
            ("/dev/stdout", ">out.txt", mixed, b""),
            ("/dev/fd/1", ">out.txt", mixed, b""),
            ("/proc/self/fd/1", ">out.txt", mixed, b""),
            ("out.txt", ">out.txt", mixed, b""),
            ("link.csv", ">out.txt", mixed, b""),
            ("/dev/stdout", ">>out.txt", before + mixed, b""),
            ("out.txt", ">>out.txt", before + mixed, b""),
            ("/dev/stderr", ">out.txt 2>&1", mixed, None),
            ("/dev/stderr", ">out.txt", csv.stdout, header + b"".join(rows)),
            ("out.txt", "2>out.txt", header + b"".join(rows), None),
            ("/dev/stdout", ">out.txt 2>&1", mixed, None),
        ]
        for stats, redirect, held, err in cases:
            with self.subTest(stats=stats, redirect=redirect):
                with open(os.path.join(folder, "out.txt"), "wb") as f:
                    f.write(before)
                r = self.shell(B, ["--stats", stats, "o.txt"], redirect, cwd=folder)
                self.assertEqual(r.returncode, 0, r.stderr)
                if err is not None:
                    self.assertEqual(r.stderr, err)
                if redirect.startswith("2>"):
                    self.assertEqual(r.stdout, csv.stdout)
                with open(os.path.join(folder, "out.txt"), "rb") as f:
                    self.assertEqual(f.read(), held)
                self.assertEqual(files_in(folder), ["link.csv", "o.txt", "out.txt", "whole.csv"])

    def test_stats_to_a_stream_are_written_as_they_go(self):
        whole = self.shell(B, ["--stats", "s.csv"], "")
        with open(os.path.join(self.folder, "s.csv"), "rb") as f:
            csv = f.read()
        summary = self.shell(B, ["--summary"], "").stdout
        for args in (["--stats", "-", "--summary"], ["--stats", "/dev/stdout", "--summary"]):
            with self.subTest(args=args):
                r = self.shell(B, args, "")
                self.assertEqual((r.returncode, r.stderr, r.stdout), (0, b"", csv + summary))
        self.assertEqual(whole.returncode, 0)

    def test_fifos_say_what_they_wait_for(self):
        folder = tempfile.mkdtemp(prefix="takeaway-fifo-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        for name in ("sales.txt", "s.fifo", "r.fifo"):
            os.mkfifo(os.path.join(folder, name))

        def fifo(name):
            return os.path.join(folder, name)

        # The order file without a writer: one line, then it waits for one.
        p = subprocess.Popen([path(B)], cwd=folder, env=self.env, stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.assertEqual(stderr_line(p), waiting_line("sales.txt"))
        with open(fifo("sales.txt"), "w") as f:
            f.write(ONE)
        out, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertEqual((p.returncode, err, out), (0, b"", self.report))

        # With its writer already there, in the middle of writing or not yet
        # begun: not a word.
        for first in ("1 0 ", ""):
            with self.subTest(writer_wrote=first):
                both = os.open(fifo("sales.txt"), os.O_RDWR)  # opens without a reader
                writer = os.open(fifo("sales.txt"), os.O_WRONLY)
                os.write(writer, first.encode())
                os.close(both)  # the writer stays, and what it wrote
                p = subprocess.Popen([path(B)], cwd=folder, env=self.env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
                # The rest only once the program reads: the pipe, and its
                # bytes, live while one end is open.
                deadline = time.monotonic() + harness.TIMEOUT
                while True:
                    try:
                        os.close(os.open(fifo("sales.txt"), os.O_WRONLY | os.O_NONBLOCK))
                        break
                    except OSError:
                        self.assertLess(time.monotonic(), deadline, "the program never opened")
                        time.sleep(0.01)
                os.write(writer, ONE[len(first):].encode())
                os.close(writer)
                out, err = p.communicate(timeout=harness.TIMEOUT)
                self.assertEqual((p.returncode, err, out), (0, b"", self.report))

        # The statistics to a FIFO without a reader: one line, then it waits.
        orders = os.path.join(folder, "o.txt")
        with open(orders, "w") as f:
            f.write(ONE)
        p = subprocess.Popen([path(B), "--stats", "s.fifo", "o.txt"], cwd=folder, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                             stderr=subprocess.PIPE)
        self.assertEqual(stderr_line(p), waiting_line("s.fifo"))
        with open(fifo("s.fifo"), "rb") as f:
            csv = f.read()
        _, err = p.communicate(timeout=harness.TIMEOUT)
        self.assertEqual((p.returncode, err), (0, b""))
        self.assertTrue(csv.startswith(b"tick,money,"), csv[:40])
        self.assertEqual(len(csv.splitlines()), 1 + len(harness.reports(self.report)) - 1)

        # The record file: a FIFO is taken with --force, once a reader comes;
        # the window then runs as usual.
        p = subprocess.Popen([path(W), "--record", "r.fifo", "--force"], cwd=folder, env=self.env,
                             stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                             stderr=subprocess.PIPE)
        try:
            self.assertEqual(stderr_line(p), waiting_line("r.fifo"))
            reader = os.open(fifo("r.fifo"), os.O_RDONLY)
            try:
                mark = "时间：3\n".encode()
                out = b""
                while mark not in out:
                    chunk = os.read(p.stdout.fileno(), 65536)
                    self.assertTrue(chunk, "the run went on")
                    out += chunk
                self.display.window = None
                self.display.close_window()
                self.assertEqual(p.wait(timeout=harness.TIMEOUT), 0)
            finally:
                os.close(reader)
        finally:
            p.kill()
            p.communicate()

    def check_mouse_mode(self, folder, line):
        """The window program in folder says line, then takes a drag as an order."""
        # The drag is in the program's queue before it goes on (settle), and
        # becomes an order in the next tick, many ticks before the last hold.
        held = [frame_number(1, 0, 0), frame_number(20, 0, 0)]
        env = dict(self.env, TAKEAWAY_HOLD=",".join(map(str, held)))
        p = subprocess.Popen([self.as_nobody_path(W)], cwd=folder, env=env,
                             stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             preexec_fn=as_nobody)
        try:
            err = []
            for raw in p.stderr:
                text = raw.decode().rstrip("\n")
                if text == "takeaway: held frame %d" % held[0]:
                    self.display.window = None
                    self.display.xdotool("mousemove --window WINDOW 100 100 mousedown 1",
                                         "mousemove --window WINDOW 260 260 mouseup 1")
                    self.display.settle()
                    os.kill(p.pid, signal.SIGUSR1)
                elif text == "takeaway: held frame %d" % held[1]:
                    break
                else:
                    err.append(text)
            self.assertEqual(err, [line] if line else [])
        finally:
            p.kill()
            p.wait()
            out = p.stdout.read()
            p.stdout.close()
            p.stderr.close()
        self.assertIn(b"mouse up: 260, 260", out)
        self.assertIn("接单数：1".encode(), out, "the drag became an order")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
