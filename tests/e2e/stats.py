#!/usr/bin/env python3
"""Run statistics of takeaway-batch: the --stats CSV agrees, row for row, with
the reports it printed for a file with a hire, fines and a bankruptcy; the
--summary line tells each way a run ends, from the last report."""

import csv
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness

HEADER = ["tick", "money", "accepted", "completed", "fined", "riders", "delivered",
          "fined_ids"]


def busy_then_broke():
    """30 short orders, one a tick (money reaches 350: a hire), then 40 long
    ones at once: the queues overflow their clocks, fines, bankruptcy."""
    records = ["%d %d 8 8 8 10" % (k + 1, k) for k in range(30)]
    records += ["%d 40 0 0 16 16" % (k + 1) for k in range(30, 70)]
    return "\n".join(records) + "\n"


ENDS = {
    "normal": "1 0 2 4 10 12\n",
    "bankrupt": busy_then_broke(),
    "revoked": "1 5 2 4 10 12\n2 3 16 0 0 16\n",  # the second can never be placed
    "endless": "",
}


def fields(report):
    """What a report says, in the CSV's columns."""
    text = report.decode()

    def number(label):
        return re.search(label + r"：(-?\d+)", text).group(1)

    def ids(label):
        return " ".join(re.search(label + r"：([^；]*)；", text).group(1).split())

    return [number("时间"), number("钱"), number("接单数"), number("完成数"), number("超时数"),
            str(len(re.findall(r"^骑手\d+位置", text, re.M))), ids("结单"), ids("罚单")]


class Stats(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="takeaway-stats-")
        for end, text in ENDS.items():
            with open(os.path.join(cls.folder, end + ".txt"), "w") as f:
                f.write(text)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def batch(self, *args):
        return subprocess.run([os.path.join(harness.BUILD, "takeaway-batch")] + list(args),
                              cwd=self.folder, env=harness.with_language(os.environ),
                              capture_output=True, timeout=harness.TIMEOUT)

    def test_rows_agree_with_the_reports(self):
        plain = self.batch("bankrupt.txt")
        r = self.batch("--stats", "run.csv", "bankrupt.txt")
        self.assertEqual((r.returncode, r.stdout, r.stderr), (0, plain.stdout, b""),
                         "the report is unchanged")
        with open(os.path.join(self.folder, "run.csv"), newline="") as f:
            rows = list(csv.reader(f))
        self.assertEqual(rows[0], HEADER)
        reports = harness.reports(r.stdout)[1:]
        self.assertEqual(len(rows) - 1, len(reports))
        for report, row in zip(reports, rows[1:]):
            self.assertEqual(row, fields(report))
        # The file holds what the test is about.
        riders = [int(row[5]) for row in rows[1:]]
        self.assertGreater(max(riders), riders[0], "a hire")
        self.assertTrue(any(" " in row[7] for row in rows[1:]), "several fines in one tick")
        self.assertTrue(any(row[6] and row[7] == "" for row in rows[1:]))
        self.assertTrue(reports[-1].endswith("破产!!!".encode()))

    def test_summary_of_each_end(self):
        for end in ENDS:
            with self.subTest(end=end):
                full = self.batch(end + ".txt")
                r = self.batch("--summary", end + ".txt")
                self.assertEqual((r.returncode, r.stderr), (full.returncode, full.stderr))
                reports = harness.reports(full.stdout)[1:]
                last = fields(reports[-1])
                expected = ("end=%s ticks=%d money=%s accepted=%s completed=%s fined=%s "
                            "riders=%s\n" % (end, len(reports), *last[1:6]))
                self.assertEqual(r.stdout.decode(), expected)
        self.assertEqual(self.batch("endless.txt").returncode, 3)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
