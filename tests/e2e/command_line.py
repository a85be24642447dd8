#!/usr/bin/env python3
"""The command line of both programs, as one table run against the real
binaries: every option, `--`, bad values, options of the other program,
unknown options, the exit codes, and the text of --help and --version.
The window program's cases that open the window run in a private Xvfb."""

import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

ONE = "1 0 2 4 10 12\n"  # delivered in tick 13
TWO = "1 0 2 4 10 12\n2 1 16 0 0 16\n"
W, B = "takeaway", "takeaway-batch"
ZH, EN = harness.ZH, harness.EN
USAGE_TAIL = {(W, ZH): "用法：takeaway [选项] [订单文件]；详见 takeaway --help",
              (B, ZH): "用法：takeaway-batch [选项] [订单文件]；详见 takeaway-batch --help",
              (W, EN): "Usage: takeaway [OPTIONS] [ORDERS]; see takeaway --help",
              (B, EN): "Usage: takeaway-batch [OPTIONS] [ORDERS]; see takeaway-batch --help"}
SPEED_RULE = "无效：应为 0，或 0.01 到 1000 之间的数"
SPEED_RULE_EN = "is not valid: it should be 0, or a number from 0.01 to 1000"
# A name of 453 bytes: shown as its first 99 and its last 99, at characters' edges.
LONG, LONG_SHOWN = "no/" + "长" * 150, "no/" + "长" * 32 + "…" + "长" * 33

# program, arguments, status, the first line on standard error ("" for none)
# in Chinese and in English.
USAGE_ERRORS = [
    (B, ["--foo"], 2, "takeaway-batch: 未知的选项 “--foo”",
     "takeaway-batch: unknown option “--foo”"),
    (W, ["--foo=1"], 2, "takeaway: 未知的选项 “--foo=1”",
     "takeaway: unknown option “--foo=1”"),
    (B, ["-x"], 2, "takeaway-batch: 未知的选项 “-x”",
     "takeaway-batch: unknown option “-x”"),
    (W, ["-hx"], 0, "", ""),  # -h acts first
    (W, ["-xh"], 2, "takeaway: 未知的选项 “-x”",
     "takeaway: unknown option “-x”"),
    (B, ["--s"], 2, "takeaway-batch: 有歧义的选项 “--s”："
     "可以是 --stats、--summary、--scenario、--scenarios、--seed、--span、--sweep、--seeds",
     "takeaway-batch: ambiguous option “--s”: it could be "
     "--stats, --summary, --scenario, --scenarios, --seed, --span, --sweep, --seeds"),
    # Abbreviations are read among the program's own options only.
    (W, ["--sp", "1", "nothere.txt"], 1, "找不到订单文件 nothere.txt",
     "order file nothere.txt not found"),
    (W, ["--s"], 2, "takeaway: 有歧义的选项 “--s”：可以是 --speed、--scale、--scenario、--scenarios、--seek",
     "takeaway: ambiguous option “--s”: it could be --speed, --scale, --scenario, --scenarios, --seek"),
    (W, ["--sca"], 2, "takeaway: 选项 “--scale” 需要一个值",
     "takeaway: option “--scale” needs a value"),
    (W, ["--su"], 2, "takeaway: 选项 “--summary” 只属于 takeaway-batch",
     "takeaway: option “--summary” belongs only to takeaway-batch"),
    (B, ["--mo"], 2, "takeaway-batch: 选项 “--mouse” 只属于 takeaway",
     "takeaway-batch: option “--mouse” belongs only to takeaway"),
    (B, ["--mouse"], 2, "takeaway-batch: 选项 “--mouse” 只属于 takeaway",
     "takeaway-batch: option “--mouse” belongs only to takeaway"),
    (B, ["-s", "2"], 2, "takeaway-batch: 选项 “-s” 只属于 takeaway",
     "takeaway-batch: option “-s” belongs only to takeaway"),
    (B, ["--speed=2"], 2, "takeaway-batch: 选项 “--speed” 只属于 takeaway",
     "takeaway-batch: option “--speed” belongs only to takeaway"),
    (B, ["--record", "r.txt"], 2, "takeaway-batch: 选项 “--record” 只属于 takeaway",
     "takeaway-batch: option “--record” belongs only to takeaway"),
    (B, ["--force"], 2, "takeaway-batch: 选项 “--force” 只属于 takeaway",
     "takeaway-batch: option “--force” belongs only to takeaway"),
    (W, ["--stats", "s.csv"], 2, "takeaway: 选项 “--stats” 只属于 takeaway-batch",
     "takeaway: option “--stats” belongs only to takeaway-batch"),
    (W, ["--summary"], 2, "takeaway: 选项 “--summary” 只属于 takeaway-batch",
     "takeaway: option “--summary” belongs only to takeaway-batch"),
    (W, ["-"], 2, "takeaway: 订单文件 “-”（标准输入）只属于 takeaway-batch",
     "takeaway: the order file “-” (standard input) belongs only to takeaway-batch"),
    (B, ["--stats"], 2, "takeaway-batch: 选项 “--stats” 需要一个值",
     "takeaway-batch: option “--stats” needs a value"),
    (W, ["-s"], 2, "takeaway: 选项 “-s” 需要一个值",
     "takeaway: option “-s” needs a value"),
    (W, ["--speed"], 2, "takeaway: 选项 “--speed” 需要一个值",
     "takeaway: option “--speed” needs a value"),
    (W, ["--record"], 2, "takeaway: 选项 “--record” 需要一个值",
     "takeaway: option “--record” needs a value"),
    (W, ["--speed", "abc"], 2, "takeaway: 选项 “--speed” 的值 “abc” " + SPEED_RULE,
     "takeaway: option “--speed”: the value “abc” " + SPEED_RULE_EN),
    (W, ["-s", "1e-12"], 2, "takeaway: 选项 “-s” 的值 “1e-12” " + SPEED_RULE,
     "takeaway: option “-s”: the value “1e-12” " + SPEED_RULE_EN),
    (W, ["-s", "1001"], 2, "takeaway: 选项 “-s” 的值 “1001” " + SPEED_RULE,
     "takeaway: option “-s”: the value “1001” " + SPEED_RULE_EN),
    (W, ["-s", "-1"], 2, "takeaway: 选项 “-s” 的值 “-1” " + SPEED_RULE,
     "takeaway: option “-s”: the value “-1” " + SPEED_RULE_EN),
    (W, ["-s", "nan"], 2, "takeaway: 选项 “-s” 的值 “nan” " + SPEED_RULE,
     "takeaway: option “-s”: the value “nan” " + SPEED_RULE_EN),
    (W, ["--speed="], 2, "takeaway: 选项 “--speed” 的值 “” " + SPEED_RULE,
     "takeaway: option “--speed”: the value “” " + SPEED_RULE_EN),
    (W, ["-s", " 1"], 2, "takeaway: 选项 “-s” 的值 “ 1” " + SPEED_RULE,
     "takeaway: option “-s”: the value “ 1” " + SPEED_RULE_EN),
    (W, ["-s", "1 "], 2, "takeaway: 选项 “-s” 的值 “1 ” " + SPEED_RULE,
     "takeaway: option “-s”: the value “1 ” " + SPEED_RULE_EN),
    (W, ["-s", "0x10"], 2, "takeaway: 选项 “-s” 的值 “0x10” " + SPEED_RULE,
     "takeaway: option “-s”: the value “0x10” " + SPEED_RULE_EN),
    (W, ["-s", "+2"], 2, "takeaway: 选项 “-s” 的值 “+2” " + SPEED_RULE,
     "takeaway: option “-s”: the value “+2” " + SPEED_RULE_EN),
    (W, ["-s", "1e"], 2, "takeaway: 选项 “-s” 的值 “1e” " + SPEED_RULE,
     "takeaway: option “-s”: the value “1e” " + SPEED_RULE_EN),
    # The gallery, the order times, the generator, the sweep and the seek.
    (B, ["--generate", "0"], 2,
     "takeaway-batch: 选项 “--generate” 的值 “0” 无效：应为 1 到 999 之间的整数（订单数）",
     "takeaway-batch: option “--generate”: the value “0” is not valid: it should be a number of "
     "orders, a whole number from 1 to 999"),
    (B, ["--generate", "5", "--per-tick", "0.125"], 2,
     "takeaway-batch: 选项 “--per-tick” 的值 “0.125” 无效：应为 0.01 到 99.99 之间、最多两位小数的数",
     "takeaway-batch: option “--per-tick”: the value “0.125” is not valid: it should be a number "
     "from 0.01 to 99.99, with two decimals at most"),
    (B, ["--generate", "5", "--span", "9"], 2,
     "takeaway-batch: 选项 “--span” 的值 “9” 无效：应为 0 到 8 之间的整数（房子数）",
     "takeaway-batch: option “--span”: the value “9” is not valid: it should be a number of "
     "houses, a whole number from 0 to 8"),
    (B, ["--generate", "5", "--seed", "18446744073709551616"], 2,
     "takeaway-batch: 选项 “--seed” 的值 “18446744073709551616” 无效：应为 0 到 18446744073709551615 之间的整数",
     "takeaway-batch: option “--seed”: the value “18446744073709551616” is not valid: it should be "
     "a whole number from 0 to 18446744073709551615"),
    (B, ["--per-tick", "0.2"], 2, "takeaway-batch: --per-tick 只和 --generate 或 --sweep 一起用",
     "takeaway-batch: --per-tick goes only with --generate or --sweep"),
    (B, ["--sweep", "--per-tick", "1"], 2,
     "takeaway-batch: --per-tick 只和 --generate 一起用；--sweep 的负荷由 --loads 给出",
     "takeaway-batch: --per-tick goes only with --generate; --sweep takes its loads from --loads"),
    (B, ["--loads", "0.1..0.2"], 2, "takeaway-batch: --loads 只和 --sweep 一起用",
     "takeaway-batch: --loads goes only with --sweep"),
    (B, ["--sweep", "--loads", "0.5..0.2"], 2,
     "takeaway-batch: 选项 “--loads” 的值 “0.5..0.2” 无效：应为 A..B，0.01 ≤ A ≤ B ≤ 99.99，最多两位小数",
     "takeaway-batch: option “--loads”: the value “0.5..0.2” is not valid: it should be A..B with "
     "0.01 ≤ A ≤ B ≤ 99.99, two decimals at most"),
    (B, ["--sweep", "--seeds", "0"], 2,
     "takeaway-batch: 选项 “--seeds” 的值 “0” 无效：应为 1 到 1000 之间的整数",
     "takeaway-batch: option “--seeds”: the value “0” is not valid: it should be a whole number "
     "from 1 to 1000"),
    (B, ["--generate", "5", "x.txt"], 2, "takeaway-batch: --generate 不能和 订单文件 “x.txt” 一起用",
     "takeaway-batch: --generate cannot go with the order file “x.txt”"),
    (B, ["--sweep", "--stats", "s.csv"], 2, "takeaway-batch: --sweep 不能和 --stats 一起用",
     "takeaway-batch: --sweep cannot go with --stats"),
    (B, ["--generate", "3", "--sweep"], 2, "takeaway-batch: --generate 不能和 --sweep 一起用",
     "takeaway-batch: --generate cannot go with --sweep"),
    (B, ["--scenarios", "--summary"], 2, "takeaway-batch: --scenarios 不能和 --summary 一起用",
     "takeaway-batch: --scenarios cannot go with --summary"),
    (B, ["--order-times="], 2, "takeaway-batch: 选项 “--order-times” 的值 “” 无效：文件名不能是空的",
     "takeaway-batch: option “--order-times”: the value “” is not valid: a file name cannot be "
     "empty"),
    (W, ["--scenario", ""], 2, "takeaway: 选项 “--scenario” 的值 “” 无效：场景名不能是空的",
     "takeaway: option “--scenario”: the value “” is not valid: a scenario's name cannot be empty"),
    (W, ["--scenario", "demo", "x.txt"], 2,
     "takeaway: --scenario 运行画廊里的一个订单文件，不能和 订单文件 “x.txt” 一起用",
     "takeaway: --scenario runs an order file of the gallery and cannot go with the order file "
     "“x.txt”"),
    (W, ["--scenario", "demo", "--record", "r.txt"], 2,
     "takeaway: --scenario 运行画廊里的一个订单文件，不能和 --record 一起用",
     "takeaway: --scenario runs an order file of the gallery and cannot go with --record"),
    (W, ["--seek", "-1"], 2,
     "takeaway: 选项 “--seek” 的值 “-1” 无效：应为 0 或更大的整数（一个时间单位）",
     "takeaway: option “--seek”: the value “-1” is not valid: it should be a tick, a whole number "
     "from 0 on"),
    (W, ["--generate", "3"], 2, "takeaway: 选项 “--generate” 只属于 takeaway-batch",
     "takeaway: option “--generate” belongs only to takeaway-batch"),
    (B, ["--seek", "3"], 2, "takeaway-batch: 选项 “--seek” 只属于 takeaway",
     "takeaway-batch: option “--seek” belongs only to takeaway"),
    # Whatever a word holds, the message shows it as text.
    (B, ["--foo\x1b[2J"], 2, "takeaway-batch: 未知的选项 “--foo\\x1B[2J”",
     "takeaway-batch: unknown option “--foo\\x1B[2J”"),
    (W, ["-s", "\x1b]0;PWNED\x07"], 2,
     "takeaway: 选项 “-s” 的值 “\\x1B]0;PWNED\\x07” " + SPEED_RULE,
     "takeaway: option “-s”: the value “\\x1B]0;PWNED\\x07” " + SPEED_RULE_EN),
    (W, ["--mouse=1"], 2, "takeaway: 选项 “--mouse” 不带值",
     "takeaway: option “--mouse” takes no value"),
    (B, ["--summary=yes"], 2, "takeaway-batch: 选项 “--summary” 不带值",
     "takeaway-batch: option “--summary” takes no value"),
    (B, ["--help=1"], 2, "takeaway-batch: 选项 “--help” 不带值",
     "takeaway-batch: option “--help” takes no value"),
    (B, ["a.txt", "b.txt"], 2, "takeaway-batch: 多余的参数 “b.txt”：只能给一个订单文件",
     "takeaway-batch: one argument too many, “b.txt”: only one order file may be given"),
    (W, ["--record", "r.txt", "sales.txt"], 2,
     "takeaway: --record 录制鼠标派单，不能和订单文件 “sales.txt” 一起用",
     "takeaway: --record records orders from the mouse, and cannot go with the order file "
     "“sales.txt”"),
    (W, ["--mouse", "sales.txt"], 2, "takeaway: --mouse 不能和订单文件 “sales.txt” 一起用",
     "takeaway: --mouse cannot go with the order file “sales.txt”"),
    (W, ["--force"], 2, "takeaway: --force 只和 --record 一起用",
     "takeaway: --force goes only with --record"),
    # An empty name is no file: refused before anything runs.
    (B, ["--stats", ""], 2, "takeaway-batch: 选项 “--stats” 的值 “” 无效：文件名不能是空的",
     "takeaway-batch: option “--stats”: the value “” is not valid: a file name cannot be empty"),
    (B, ["--stats="], 2, "takeaway-batch: 选项 “--stats” 的值 “” 无效：文件名不能是空的",
     "takeaway-batch: option “--stats”: the value “” is not valid: a file name cannot be empty"),
    (W, ["--record", ""], 2, "takeaway: 选项 “--record” 的值 “” 无效：文件名不能是空的",
     "takeaway: option “--record”: the value “” is not valid: a file name cannot be empty"),
    (B, [""], 2, "takeaway-batch: 订单文件名 “” 无效：文件名不能是空的",
     "takeaway-batch: the order file name “” is not valid: a file name cannot be empty"),
    (W, ["--", ""], 2, "takeaway: 订单文件名 “” 无效：文件名不能是空的",
     "takeaway: the order file name “” is not valid: a file name cannot be empty"),
    # Errors of the world, not of the line: status 1, nothing started.
    (B, ["nothere.txt"], 1, "找不到订单文件 nothere.txt",
     "order file nothere.txt not found"),
    # (U+009B and U+202E as characters; ED A0 80, a surrogate, as raw bytes)
    (B, ["evil\x1b]0;PWNED\x07\nfake\u009b\u202e\udced\udca0\udc80"], 1,
     "找不到订单文件 evil\\x1B]0;PWNED\\x07\\x0Afake\\xC2\\x9B\\xE2\\x80\\xAE"
     "\\xED\\xA0\\x80",
     "order file evil\\x1B]0;PWNED\\x07\\x0Afake\\xC2\\x9B\\xE2\\x80\\xAE\\xED\\xA0\\x80 not found"),
    (W, ["--record", "/dev/null", "--force"], 1,
     "无法写入录制文件 /dev/null：不是普通文件，也不是 FIFO",
     "cannot write record file /dev/null: neither a regular file nor a FIFO"),
    (W, ["--record", "."], 1, "无法写入录制文件 .：是一个文件夹",
     "cannot write record file .: is a folder"),
    (W, ["nothere.txt"], 1, "找不到订单文件 nothere.txt",
     "order file nothere.txt not found"),
    (W, ["--record", "taken.txt"], 1, "无法写入录制文件 taken.txt：已经存在；要覆盖它请加 --force",
     "cannot write record file taken.txt: already exists; add --force to overwrite it"),
    (W, ["--record", "no/such/folder.txt"], 1, "无法写入录制文件 no/such/folder.txt：不存在",
     "cannot write record file no/such/folder.txt: does not exist"),
    (B, ["--stats", "no/such/folder.csv"], 1, "无法写入统计文件 no/such/folder.csv：不存在",
     "cannot write statistics file no/such/folder.csv: does not exist"),
    # Characters that draw nothing, move the text or look like a space are
    # shown as bytes: no refusal seems to refuse a plain name.
    (B, ["\ufeff\ufeffsales.txt"], 1, "找不到订单文件 \\xEF\\xBB\\xBF\\xEF\\xBB\\xBFsales.txt",
     "order file \\xEF\\xBB\\xBF\\xEF\\xBB\\xBFsales.txt not found"),
    (B, ["sales\u200b.txt"], 1, "找不到订单文件 sales\\xE2\\x80\\x8B.txt",
     "order file sales\\xE2\\x80\\x8B.txt not found"),
    (B, ["sales\u200e\u200f.txt"], 1, "找不到订单文件 sales\\xE2\\x80\\x8E\\xE2\\x80\\x8F.txt",
     "order file sales\\xE2\\x80\\x8E\\xE2\\x80\\x8F.txt not found"),
    (B, ["sales\u00a0.txt"], 1, "找不到订单文件 sales\\xC2\\xA0.txt",
     "order file sales\\xC2\\xA0.txt not found"),
    (B, ["a\u2028b\u2029c"], 1, "找不到订单文件 a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c",
     "order file a\\xE2\\x80\\xA8b\\xE2\\x80\\xA9c not found"),
    (B, ["C:\\sales.txt"], 1, "找不到订单文件 C:\\x5Csales.txt",
     "order file C:\\x5Csales.txt not found"),
    # U+009F, the last C1 control; E4 B8 then "A": a sequence whose third byte is wrong.
    (B, ["a\u009fb"], 1, "找不到订单文件 a\\xC2\\x9Fb", "order file a\\xC2\\x9Fb not found"),
    (B, ["a\udce4\udcb8Ab"], 1, "找不到订单文件 a\\xE4\\xB8Ab", "order file a\\xE4\\xB8Ab not found"),
    # A long name keeps its beginning and its end, and the whole reason shows.
    (B, ["--stats", LONG], 1, "无法写入统计文件 " + LONG_SHOWN + "：不存在",
     "cannot write statistics file " + LONG_SHOWN + ": does not exist"),
    (B, ["\x1b" * 200], 1, "找不到订单文件 " + "\\x1B" * 25 + "…" + "\\x1B" * 25,
     "order file " + "\\x1B" * 25 + "…" + "\\x1B" * 25 + " not found"),
]


def version():
    with open(os.path.join(harness.SOURCE, "CMakeLists.txt")) as f:
        return re.search(r"project\(takeaway VERSION ([0-9.]+)", f.read()).group(1)


class CommandLine(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = harness.Display()
        cls.folder = tempfile.mkdtemp(prefix="takeaway-cli-")
        for name, text in (("sales.txt", ONE), ("two.txt", TWO), ("-two.txt", TWO),
                           ("taken.txt", "keep me\n")):
            with open(os.path.join(cls.folder, name), "w") as f:
                f.write(text)

    @classmethod
    def tearDownClass(cls):
        cls.display.close()
        shutil.rmtree(cls.folder, ignore_errors=True)

    def run_program(self, program, args, env=None, stdin=subprocess.DEVNULL, locale=ZH):
        full_env = harness.with_language(dict(self.display.env, TAKEAWAY_SPEED="0"), locale)
        full_env.update(env or {})
        return subprocess.run([os.path.join(harness.BUILD, program)] + args, cwd=self.folder,
                              env=full_env, stdin=stdin, capture_output=True,
                              timeout=harness.TIMEOUT)

    def test_usage_errors(self):
        for program, args, status, zh, en in USAGE_ERRORS:
            for locale, first in ((ZH, zh), (EN, en)):
                with self.subTest(program=program, args=args, locale=locale):
                    r = self.run_program(program, args, locale=locale)
                    err = r.stderr.decode(errors="surrogateescape").splitlines()
                    self.assertEqual(r.returncode, status, err)
                    if status == 0:
                        continue
                    self.assertEqual(err[:1], [first])
                    if status == 2:
                        self.assertEqual(r.stdout, b"")
                        self.assertEqual(err[1:2], [USAGE_TAIL[program, locale]])
                        self.assertEqual(len(err), 2, "one line, then the usage")
                    else:
                        self.assertEqual(len(err), 1)
        with open(os.path.join(self.folder, "taken.txt")) as f:
            self.assertEqual(f.read(), "keep me\n", "no --force, no overwriting")

    def test_help_and_version(self):
        own = {W: ["--speed", "--mouse", "--record", "--force"], B: ["--stats", "--summary"]}
        statuses = {W: ["0", "1", "2"], B: ["0", "1", "2", "3"]}
        start = {ZH: "用法：%s [选项] [订单文件]\n", EN: "Usage: %s [OPTIONS] [ORDERS]\n"}
        keys = {ZH: "（¼ × 到 16 ×）", EN: "(from ¼ × to 16 ×)"}
        encoding = {ZH: "区域设置的字符集是 GBK、GB18030 或 GB2312 时用 GBK。\n消息用英文；区域设置是 zh_* 时用中文",
                    EN: "or GBK where the locale's codeset is GBK, GB18030 or GB2312.\nMessages are "
                        "in English, or in Chinese under a zh_* locale"}
        for program in (W, B):
            other = own[B if program == W else W]
            for flag, locale in (("-h", ZH), ("--help", ZH), ("-h", EN), ("--help", EN)):
                with self.subTest(program=program, flag=flag, locale=locale):
                    r = self.run_program(program, [flag], locale=locale)
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    part = r.stdout.decode()
                    self.assertTrue(part.startswith(start[locale] % program))
                    self.assertNotIn(start[ZH if locale == EN else EN] % program, part,
                                     "one language")
                    self.assertNotIn("@", part, "every mark replaced by its number")
                    self.assertIn(encoding[locale], part)
                    if program == W:
                        self.assertIn(keys[locale], part, "the keys' range")
                    for opt in own[program] + ["-h, --help", "-V, --version", "--"]:
                        self.assertIn(opt, part)
                    for opt in other:
                        self.assertNotIn(opt, part)
                    listed = re.findall(r"^  ([0-9])  ", part, re.M)
                    self.assertEqual(listed, statuses[program], "the exit statuses")
                    if program == B:
                        self.assertIn(" " + self.stats_header(), part)
            for flag in ("-V", "--version"):
                with self.subTest(program=program, flag=flag):
                    r = self.run_program(program, [flag, "nothere.txt"])
                    self.assertEqual((r.returncode, r.stderr), (0, b""))
                    self.assertEqual(r.stdout.decode(), "%s %s\n" % (program, version()))

    def stats_header(self):
        """The first line of a statistics file, as --stats writes it."""
        path = os.path.join(self.folder, "header.csv")
        self.batch("--stats", path)
        with open(path) as f:
            return f.readline()

    def batch(self, *args, **kw):
        r = self.run_program(B, list(args), **kw)
        self.assertEqual(r.returncode, 0, r.stderr)
        return r.stdout

    def test_order_file_argument(self):
        one, two = self.batch(), self.batch("two.txt")
        self.assertEqual(len(harness.reports(one)), 1 + 14)
        self.assertNotEqual(one, two)
        self.assertEqual(self.batch("sales.txt"), one)
        self.assertEqual(self.batch("--", "-two.txt"), two, "-- ends the options")
        self.assertEqual(self.batch(os.path.join(self.folder, "two.txt")), two)
        with open(os.path.join(self.folder, "two.txt"), "rb") as f:
            self.assertEqual(self.batch("-", stdin=f), two, "- is standard input")
        self.assertEqual(self.batch("--summary", "two.txt"), self.batch("two.txt", "--summary"))

    def test_window_program_runs_the_named_file(self):
        expected = self.batch("two.txt")
        for args in (["two.txt"], ["-s", "0", "--", "two.txt"]):
            with self.subTest(args=args):
                r = self.run_program(W, args)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, expected + harness.PROMPT + b"\n")

    def test_speed_option_wins_over_the_variable(self):
        # At 0.01 the thirteen ticks would take over an hour, and a value the
        # kit refuses would be reported: the option must be what counts.
        for variable in ("0.01", "junk"):
            with self.subTest(TAKEAWAY_SPEED=variable):
                r = self.run_program(W, ["--speed", "0"], env={"TAKEAWAY_SPEED": variable})
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertTrue(r.stdout.endswith(harness.PROMPT + b"\n"))

    def test_mouse_option_ignores_sales_txt(self):
        with harness.Session(sales=ONE, args=["--mouse"]) as s:
            mark = "时间：20\n".encode()
            s._wait(lambda: mark in s.out, "the report of tick 20")
            s.close_window()
            status = s.wait_exit()
            out = s.output()
        self.assertEqual(status, 0)
        self.assertNotIn("接单数：1".encode(), out, "no order of sales.txt was placed")

    def test_record_means_mouse_mode(self):
        """--record records a mouse session, even beside a sales.txt, and
        with --force into it: emptied once the window is open."""
        with harness.Session(sales=ONE, args=["--record", "sales.txt", "--force", "--speed",
                                              "999.99999"]) as s:
            mark = "时间：20\n".encode()
            s._wait(lambda: mark in s.out, "the report of tick 20")
            # The speed as set, to the title's rule (999.99999 rounds to 1000).
            titled = [line.split()[0] for line in s.run("xwininfo", "-root", "-tree").stdout
                      .splitlines() if '"takeaway — 1000 ×":' in line]
            self.assertEqual(len(titled), 1, "one window titled takeaway — 1000 ×")
            s.window = titled[0]
            s.close_window()
            status = s.wait_exit()
            out = s.output()
            with open(os.path.join(s.folder, "sales.txt")) as f:
                recorded = f.read()
        self.assertEqual(status, 0)
        self.assertNotIn("接单数：1".encode(), out, "no order of sales.txt was placed")
        self.assertEqual(recorded, "", "the window opened: the record stays, even empty")

    def test_a_locale_of_other_characters_gets_utf8_everywhere(self):
        """Under C, with no locale at all, or with one not installed, the report is
        UTF-8, and so is the window's title (SDL would convert it to the locale's
        characters, and leave the title as it first was)."""
        held = harness.frame_number(1, 0, 5)
        for env in ({"LC_ALL": "C"}, {"LC_ALL": "", "LC_CTYPE": "", "LC_MESSAGES": "", "LANG": ""},
                    {"LC_ALL": "zh_CN.UTF-8"}):
            with self.subTest(env=env), harness.Session(sales=ONE, hold=[held],
                                                        program_env=env) as s:
                s.wait_held(held)
                s.xdotool("mousemove --window WINDOW 100 100", "key space")
                s.title_when(lambda t: harness.PAUSED in t, "the pause in the title")
                s.xdotool("key space")
                s.resume()
                self.assertEqual(s.wait_exit(), 0)
                self.assertTrue(s.output().startswith("时间：0\n".encode()), s.output()[:40])

    def test_a_failed_start_leaves_no_record(self):
        folder = tempfile.mkdtemp(prefix="takeaway-cli-")
        self.addCleanup(shutil.rmtree, folder, ignore_errors=True)
        env = harness.with_language(dict(os.environ, TAKEAWAY_SPEED="0"))
        for k in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER", "TAKEAWAY_HOLD"):
            env.pop(k, None)
        with open(os.path.join(folder, "empty.txt"), "w"):
            pass  # an empty file of the user's
        with open(os.path.join(folder, "kept.txt"), "w") as f:
            f.write(ONE)
        os.symlink("through-link.txt", os.path.join(folder, "link.txt"))  # leads nowhere yet
        for args in (["--record", "new.txt"], ["--record", "new.txt", "--force"],
                     ["--record", "empty.txt", "--force"], ["--record", "kept.txt", "--force"],
                     ["--record", "link.txt", "--force"]):
            with self.subTest(args=args):
                r = subprocess.run([os.path.join(harness.BUILD, W)] + args, cwd=folder, env=env,
                                   stdin=subprocess.DEVNULL, capture_output=True,
                                   timeout=harness.TIMEOUT)
                self.assertEqual(r.returncode, 1)
                self.assertIn("无法打开图形窗口", r.stderr.decode())
                self.assertEqual(sorted(os.listdir(folder)), ["empty.txt", "kept.txt", "link.txt"],
                                 "nothing made, nothing of the user's removed")
                with open(os.path.join(folder, "kept.txt")) as f:
                    self.assertEqual(f.read(), ONE, "--force empties only for a window")


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
