#!/usr/bin/env python3
"""The gallery of scenarios as installed in the build folder
(share/takeaway/scenarios): every scenario of its index runs with
takeaway-batch --scenario and ends as its entry says, and every bookmark's tick
holds what its line names (a hire, a fine, a delivery, the end), read from the
run's --stats rows. The generated ones are the generator's bytes; --scenarios
lists the index; a bad index or an unknown name gets a clear message."""

import csv
import io
import json
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import harness


def gallery():
    return os.path.join(harness.BUILD, "share", "takeaway", "scenarios")


def index():
    with open(os.path.join(gallery(), "index.json"), encoding="utf-8") as f:
        return json.load(f)["scenarios"]


def batch(*args, program="takeaway-batch", cwd=None, env=None):
    return subprocess.run([os.path.join(cwd or harness.BUILD, "bin", program)] + list(args),
                          env=env or dict(os.environ, LC_ALL="C.UTF-8"), capture_output=True,
                          timeout=harness.TIMEOUT)


def holds(what, rows, tick):
    """Whether the run's statistics show `what` in the tick's row."""
    at = [k for k, row in enumerate(rows) if int(row["tick"]) == tick]
    if not at:
        return False
    k = at[0]
    row = rows[k]
    if what == "hire":
        return k > 0 and int(row["riders"]) > int(rows[k - 1]["riders"])
    if what == "fine":
        return row["fined_ids"] != ""
    if what == "delivery":
        return row["delivered"] != ""
    return what == "end" and k == len(rows) - 1


class Gallery(unittest.TestCase):
    def test_every_scenario_ends_as_its_entry_says(self):
        entries = index()
        self.assertGreaterEqual(len(entries), 7)
        self.assertEqual(entries[0]["name"], "demo")
        for entry in entries:
            with self.subTest(scenario=entry["name"]):
                for key in ("title", "watch"):
                    self.assertTrue(entry[key]["zh"] and entry[key]["en"])
                r = batch("--scenario", entry["name"], "--summary", "--stats", "-")
                self.assertEqual((r.returncode, r.stderr), (0, b""))
                lines = r.stdout.decode().splitlines(keepends=True)
                self.assertEqual(lines[-1].split()[0], "end=" + entry["end"])
                rows = list(csv.DictReader(io.StringIO("".join(lines[:-1]))))
                self.assertTrue(entry["bookmarks"])
                for mark in entry["bookmarks"]:
                    self.assertTrue(mark["zh"] and mark["en"])
                    self.assertTrue(holds(mark["what"], rows, mark["tick"]),
                                    "tick %d holds no %s" % (mark["tick"], mark["what"]))

    def test_the_demo_is_the_demo_file(self):
        with open(os.path.join(gallery(), "demo.txt"), "rb") as f, \
                open(os.path.join(harness.SOURCE, "demo", "sales.txt"), "rb") as g:
            self.assertEqual(f.read(), g.read())

    def test_generated_scenarios_are_the_generators_bytes(self):
        # Each says how it was made; the same arguments give the same bytes.
        seen = 0
        for entry in index():
            made = re.search(r"\(takeaway-batch (--generate [^)]*)\)", entry["watch"]["en"])
            if not made:
                continue
            seen += 1
            with self.subTest(scenario=entry["name"]):
                r = batch(*made.group(1).split())
                with open(os.path.join(gallery(), entry["name"] + ".txt"), "rb") as f:
                    self.assertEqual(r.stdout, f.read())
                self.assertIn(made.group(1), entry["watch"]["zh"])
        self.assertGreaterEqual(seen, 2)

    def test_the_list_and_the_window_program(self):
        want = "".join("%s\t%s / %s\n" % (e["name"], e["title"]["zh"], e["title"]["en"])
                       for e in index())
        for program in ("takeaway-batch", "takeaway"):
            with self.subTest(program=program):
                r = batch("--scenarios", program=program)
                self.assertEqual((r.returncode, r.stdout.decode(), r.stderr), (0, want, b""))
        r = batch("--scenario", "clock")  # the report as for the file itself
        plain = batch(os.path.join(gallery(), "clock.txt"))
        self.assertEqual((r.returncode, r.stdout), (0, plain.stdout))

    def test_unknown_names_and_bad_indexes(self):
        r = batch("--scenario", "nope")
        self.assertEqual(r.returncode, 1)
        names = "、".join(e["name"] for e in index())
        self.assertEqual(r.stderr.decode(), "the gallery has no scenario “nope” (%s); it has %s, "
                         "which --scenarios lists\n"
                         % (os.path.join(os.path.realpath(gallery()), "index.json"),
                            names.replace("、", ", ")))
        r = batch("--scenario", "nope", env=harness.with_language(os.environ))
        self.assertTrue(r.stderr.decode().startswith("画廊里没有场景 “nope”（"))
        self.assertTrue(r.stderr.decode().endswith("）；有：%s。--scenarios 列出它们\n" % names))
        # A copy of the programs with an index of its own.
        root = tempfile.mkdtemp(prefix="takeaway-gallery-")
        try:
            os.makedirs(os.path.join(root, "bin"))
            for program in ("takeaway-batch",):
                shutil.copy(os.path.join(harness.BUILD, "bin", program), os.path.join(root, "bin"))
            folder = os.path.join(root, "share", "takeaway", "scenarios")
            os.makedirs(folder)
            where = os.path.join(os.path.realpath(folder), "index.json")
            cases = [
                (None, "cannot read the gallery's index %s: does not exist" % where),
                ('{"scenarios": [\n  {"name": "a"\n', "index.json line 3: the file ends before }"),
                ('{"scenarios": [\n  {"name": "a",\n', "index.json line 3: a name (a string in"),
                ('{"scenarios": []}', "line 1: “scenarios” holds no scenario"),
                ('{"scenarios": [{"name": "A b"}]}',
                 "line 1: the name “A b” of scenario 1 should be 1 to 40 small letters, digits or -"),
                ('{"scenarios": [{"name": "a", "colour": 1}]}',
                 "line 1: scenario 1 has an unknown name “colour”"),
                ('{"scenarios": [\n{"name": "a", "title": {"zh": "x", "en": "y"},\n'
                 '"watch": {"zh": "x", "en": "y"}, "end": "won", "bookmarks": []}]}',
                 "line 3: “end” of scenario 1 (a) is “won”: it should be normal, bankrupt or revoked"),
                ('{"scenarios": [{"name": "a", "title": {"zh": "x", "en": "y"}, '
                 '"watch": {"zh": "x", "en": "y"}, "end": "normal", '
                 '"bookmarks": [{"tick": "3", "what": "end", "zh": "x", "en": "y"}]}]}',
                 "“tick” of bookmark 1 of scenario 1 (a) should be a number"),
                ('{"scenarios": [], "scenarios": []}', "the name “scenarios” comes twice"),
                ('{"scenarios": ["\\ud800"]}', "half of a \\u surrogate pair"),
                (b'{"scenarios": ["\xff"]}', "a string that is not valid UTF-8"),
            ]
            for text, message in cases:
                with self.subTest(index=text):
                    path = os.path.join(folder, "index.json")
                    if os.path.exists(path):
                        os.remove(path)
                    if text is not None:
                        with open(path, "wb") as f:
                            f.write(text if isinstance(text, bytes) else text.encode())
                    for args in (["--scenarios"], ["--scenario", "a"]):
                        r = batch(*args, cwd=root)
                        self.assertEqual((r.returncode, r.stdout), (1, b""))
                        self.assertIn(message, r.stderr.decode())
                        self.assertEqual(len(r.stderr.decode().splitlines()), 1)
                    if text and "won" in str(text):
                        r = batch("--scenarios", cwd=root, env=harness.with_language(os.environ))
                        self.assertIn("第 3 行：第 1 个场景（a）的 “end” 是 “won”，"
                                      "应为 normal、bankrupt 或 revoked", r.stderr.decode())
        finally:
            shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
