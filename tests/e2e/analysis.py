#!/usr/bin/env python3
"""What a class analyses: --order-times against the golden reports (each tick
a row names is the tick whose report shows it), the seeded generator against
its algorithm as its comment writes it down, and the sweep against runs of
the generated files one by one."""

import csv
import io
import os
import re
import subprocess
import unittest

import harness

HEADER = ("id,time,restaurant_row,restaurant_col,diner_row,diner_col,placed,rider,picked_up,"
          "delivered,fined")
GOLDEN = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "golden")


def batch(*args, data=None):
    return subprocess.run([os.path.join(harness.BUILD, "takeaway-batch")] + list(args),
                          input=data, env=dict(os.environ, LC_ALL="C.UTF-8"),
                          capture_output=True, timeout=harness.TIMEOUT)


def parse_report(text):
    """A report's delivered and fined ids and each rider's stops."""
    delivered = re.search(r"结单：([^；]*)；", text).group(1).split()
    fined = re.search(r"罚单：([^；]*)；", text).group(1).split()
    stops = {}
    for rider, line in re.findall(r"^骑手(\d+)位置：[^；]*；停靠：([^；]*)；", text, re.M):
        stops[int(rider)] = [(kind, int(r), int(c))
                             for kind, r, c in re.findall(r"(食客|餐馆) (\d+) (\d+)", line)]
    return [int(i) for i in delivered], [int(i) for i in fined], stops


# The generator's algorithm, written again from its comment in generate.cpp.
MASK = (1 << 64) - 1


class SplitMix:
    def __init__(self, seed):
        self.state = seed

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n):
        return ((self.next() >> 32) * n) >> 32


def generated(count, seed, load, span):
    g = SplitMix(seed)
    lines, tick = [], 0
    while len(lines) < count:
        for _ in range(load):
            if len(lines) == count:
                break
            if g.below(100) != 0:
                continue
            rr, rc = g.below(9), g.below(9)
            near = []
            for house in (rr, rc):
                lo, hi = max(0, house - span), min(8, house + span)
                near.append(lo + g.below(hi - lo + 1))
            lines.append("%d %d %d %d %d %d\n" % (len(lines) + 1, tick, 2 * rr, 2 * rc,
                                                   2 * near[0], 2 * near[1]))
        tick += 1
    return "".join(lines).encode()


class OrderTimes(unittest.TestCase):
    def test_every_time_is_the_tick_whose_report_shows_it(self):
        names = sorted(f[:-4] for f in os.listdir(GOLDEN)
                       if f.endswith(".txt") and f != "CMakeLists.txt")
        picked = delivered = fined = 0
        for name in names:
            with self.subTest(golden=name):
                book = os.path.join(GOLDEN, name + ".txt")
                r = batch("--order-times", "-", "--summary", book)
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                lines = r.stdout.decode().splitlines()
                self.assertEqual(lines[0], HEADER)
                rows = list(csv.DictReader(io.StringIO("\n".join(lines[:-1]) + "\n")))
                with open(os.path.join(GOLDEN, name + ".out"), encoding="utf-8") as f:
                    reports = [parse_report(t.decode())
                               for t in harness.reports(f.read().encode())[1:]]
                with open(book) as f:
                    numbers = [int(v) for v in f.read().split()]
                self.assertEqual(len(rows), (len(numbers) + 5) // 6)
                numbers += [0] * (-len(numbers) % 6)  # a cut last record: the table's zeros
                for row in rows:
                    k = int(row["id"])
                    book_fields = [int(row[c]) for c in HEADER.split(",")[:6]]
                    self.assertEqual(book_fields, numbers[6 * (k - 1):6 * k])
                    t = {c: int(row[c]) if row[c] else None
                         for c in ("placed", "rider", "picked_up", "delivered", "fined")}
                    rr, rc, dr, dc = book_fields[2:]
                    if t["placed"] is not None:
                        self.assertEqual(t["placed"], book_fields[1] + 1)
                    # Delivered and fined where the report lists the id, and nowhere else.
                    self.assertEqual(t["delivered"],
                                     next((n for n, rep in enumerate(reports) if k in rep[0]), None))
                    self.assertEqual(t["fined"],
                                     next((n for n, rep in enumerate(reports) if k in rep[1]), None))
                    if t["delivered"] is not None:
                        self.assertIsNotNone(t["picked_up"])
                        delivered += 1
                        # The rider it was handed to names its diner that tick.
                        self.assertIn(("食客", dr, dc), reports[t["delivered"]][2][t["rider"]])
                    if t["picked_up"] is not None:
                        picked += 1
                        self.assertLessEqual(t["placed"], t["picked_up"])
                        self.assertLess(t["picked_up"], t["delivered"] or 1 << 40)
                        stops = reports[t["picked_up"]][2][t["rider"]]
                        self.assertTrue(("餐馆", rr, rc) in stops or ("食客", rr, rc) in stops)
                    if t["fined"] is not None:
                        fined += 1
                        self.assertEqual(t["fined"] - t["placed"], 30)  # its 31st tick
        self.assertGreater(min(picked, delivered, fined), 10)

    def test_written_like_the_statistics(self):
        book = os.path.join(GOLDEN, "hire.txt")
        plain = batch(book)
        folder = os.path.join(harness.BUILD, "Testing", "order-times")
        os.makedirs(folder, exist_ok=True)
        out = os.path.join(folder, "times.csv")
        with open(out, "w") as f:
            f.write("old\n")
        r = batch("--order-times", out, book)
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, plain.stdout, b""))
        with open(out, "rb") as f:
            self.assertEqual(f.read(), batch("--order-times", "-", "--summary", book)
                             .stdout.rsplit(b"end=", 1)[0])
        self.assertEqual([n for n in os.listdir(folder) if n.startswith(".")], [])
        # Never the order file, never a folder.
        r = batch("--order-times", book, book)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write order times file %s: it is the order file" % book,
                      r.stderr.decode())
        r = batch("--order-times", folder, book)
        self.assertEqual(r.returncode, 1)
        self.assertIn("cannot write order times file %s: is a folder" % folder, r.stderr.decode())
        # A file that cannot be written fails with its reason, after the run.
        r = batch("--order-times", "/proc/version", book)
        self.assertEqual(r.returncode, 1)
        self.assertIn("order times file /proc/version", r.stderr.decode())


class WindowOrderTimes(unittest.TestCase):
    def test_the_window_writes_the_same_bytes(self):
        book = os.path.join(GOLDEN, "bankrupt_tick61.txt")
        with open(book, "rb") as f:
            sales = f.read()
        with harness.Session(sales=sales, args=["--order-times", "times.csv"]) as s:
            self.assertEqual(s.wait_exit(), 0)
            with open(os.path.join(s.folder, "times.csv"), "rb") as f:
                written = f.read()
        want = batch("--order-times", "-", "--summary", book).stdout.rsplit(b"end=", 1)[0]
        self.assertEqual(written, want)


class Generator(unittest.TestCase):
    CASES = [(10, 1, 20, 8), (25, 7, 35, 3), (40, 18446744073709551615, 5000, 0),
             (3, 0, 1, 8), (999, 42, 150, 2)]

    def test_the_bytes_follow_the_written_algorithm(self):
        for count, seed, load, span in self.CASES:
            with self.subTest(count=count, seed=seed, load=load, span=span):
                r = batch("--generate", str(count), "--seed", str(seed),
                          "--per-tick", "%d.%02d" % (load // 100, load % 100), "--span", str(span))
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                self.assertEqual(r.stdout, generated(count, seed, load, span))
                # A valid order file: it runs to an end.
                run = batch("--summary", "-", data=r.stdout)
                self.assertEqual(run.returncode, 0)
                self.assertRegex(run.stdout.decode(), r"^end=(normal|bankrupt) ")

    def test_defaults(self):
        self.assertEqual(batch("--generate", "30").stdout, generated(30, 1, 20, 8))


class Sweep(unittest.TestCase):
    def test_each_row_is_the_run_of_its_generated_file(self):
        r = batch("--sweep")
        self.assertEqual((r.returncode, r.stderr), (0, b""))
        rows = r.stdout.decode().splitlines()
        self.assertEqual(rows[0], "load,seed,end,ticks,money,accepted,completed,fined,riders")
        loads = ["0.%02d" % v for v in range(2, 41, 2)]
        self.assertEqual([row.split(",")[:2] for row in rows[1:]],
                         [[load, str(seed)] for load in loads for seed in range(1, 11)])
        ends = {}
        for row in rows[1:]:
            load, seed, end, *rest = row.split(",")
            ends.setdefault(load, set()).add(end)
        self.assertEqual(ends[loads[0]], {"normal"}, "a quiet town")
        self.assertEqual(ends[loads[-1]], {"bankrupt"}, "certain bankruptcy")
        for row in rows[1::13]:
            load, seed, *summary = row.split(",")
            with self.subTest(load=load, seed=seed):
                book = batch("--generate", "100", "--per-tick", load, "--seed", seed).stdout
                one = batch("--summary", "-", data=book).stdout.decode()
                self.assertEqual(one, "end=%s ticks=%s money=%s accepted=%s completed=%s "
                                      "fined=%s riders=%s\n" % tuple(summary))

    def test_ranges_seeds_and_span(self):
        r = batch("--sweep", "--loads", "0.5..0.6", "--seeds", "2", "--seed", "9", "--span", "1")
        rows = [row.split(",")[:2] for row in r.stdout.decode().splitlines()[1:]]
        self.assertEqual(rows, [["0.%d" % v, str(s)] for v in range(50, 61, 2) for s in (9, 10)])
        first = r.stdout.decode().splitlines()[1].split(",")
        book = batch("--generate", "100", "--per-tick", "0.5", "--seed", "9", "--span", "1").stdout
        self.assertTrue(batch("--summary", "-", data=book).stdout.decode()
                        .startswith("end=%s ticks=%s " % (first[2], first[3])))


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
