#!/usr/bin/env python3
"""Installation: `cmake --install` into a temporary prefix, then both
programs run from a folder holding only a sales.txt, taking the installed
pictures; the Debian package made by cpack holds the same files, and where
CI runs as root it installs with dpkg -i and goes again with dpkg -r. The
package passes lintian without errors or warnings, the man pages format
without a warning, the icon comes in each size its folder names, and the
copyright file gives the licence of LICENSE."""

import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from xml.etree import ElementTree

import harness
from harness import frame_number

ONE = "1 0 2 4 10 12\n"
FILES = [
    "bin/takeaway",
    "bin/takeaway-batch",
    "share/applications/takeaway.desktop",
    "share/doc/takeaway/changelog.gz",
    "share/doc/takeaway/copyright",
    "share/icons/hicolor/128x128/apps/takeaway.png",
    "share/icons/hicolor/256x256/apps/takeaway.png",
    "share/icons/hicolor/48x48/apps/takeaway.png",
    "share/icons/hicolor/64x64/apps/takeaway.png",
    "share/icons/hicolor/scalable/apps/takeaway.svg",
    "share/man/man6/takeaway-batch.6.gz",
    "share/man/man6/takeaway.6.gz",
    "share/takeaway/House2.vzk",
    "share/takeaway/Love2.vzk",
    "share/takeaway/OK2.vzk",
    "share/takeaway/Rider4.vzk",
    "share/takeaway/demo.txt",
] + ["share/takeaway/scenarios/" + name for name in (
    "clock.txt", "demo.txt", "fines.txt", "full-queues.txt", "hire-rush.txt", "index.json",
    "quiet-town.txt", "stalled-book.txt")]


def files_below(root):
    found = []
    for folder, _, names in os.walk(root):
        for name in names:
            found.append(os.path.relpath(os.path.join(folder, name), root))
    return sorted(found)


def run(*argv, **kw):
    return subprocess.run(list(argv), capture_output=True, timeout=300, check=True, **kw)


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="takeaway-install-")
        # A prefix other than the configured one: the programs must not care.
        cls.prefix = os.path.join(cls.scratch, "some", "prefix")
        run("cmake", "--install", harness.BUILD, "--prefix", cls.prefix)
        cls.folder = os.path.join(cls.scratch, "work")
        os.mkdir(cls.folder)
        with open(os.path.join(cls.folder, "sales.txt"), "w") as f:
            f.write(ONE)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def test_installed_files(self):
        self.assertEqual(files_below(self.prefix), FILES)
        for program in ("takeaway", "takeaway-batch"):
            self.assertTrue(os.access(os.path.join(self.prefix, "bin", program), os.X_OK))
        with open(os.path.join(self.prefix, "share/takeaway/demo.txt")) as f, \
                open(os.path.join(harness.SOURCE, "demo/sales.txt")) as g:
            self.assertEqual(f.read(), g.read())
        # The gallery is found beside the installed programs.
        r = run(os.path.join(self.prefix, "bin", "takeaway-batch"), "--scenario", "clock",
                "--summary", cwd=self.folder)
        self.assertTrue(r.stdout.startswith(b"end=bankrupt ticks=62 "))
        with open(os.path.join(self.prefix, "share/applications/takeaway.desktop")) as f:
            entry = f.read().splitlines()
        for line in ("[Desktop Entry]", "Exec=takeaway", "Icon=takeaway", "Terminal=true"):
            self.assertIn(line, entry)

    def test_icons_in_their_sizes(self):
        icons = os.path.join(self.prefix, "share/icons/hicolor")
        for size in (48, 64, 128, 256):
            with open(os.path.join(icons, "%dx%d/apps/takeaway.png" % (size, size)), "rb") as f:
                head = f.read(24)
            self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
            self.assertEqual(struct.unpack(">II", head[16:24]), (size, size))
        svg = ElementTree.parse(os.path.join(icons, "scalable/apps/takeaway.svg")).getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")
        self.assertTrue(svg.get("viewBox"))

    def test_man_pages_format_without_warnings(self):
        env = dict(os.environ, LC_ALL="C.UTF-8", MANROFFSEQ="", MANWIDTH="80")
        for page in ("takeaway", "takeaway-batch"):
            path = os.path.join(self.prefix, "share/man/man6", page + ".6.gz")
            done = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", path],
                                  capture_output=True, env=env, timeout=60)
            self.assertEqual((done.returncode, done.stderr.decode()), (0, ""), page)

    def test_copyright_file_gives_the_licence_of_LICENSE(self):
        # Debian's form of LICENSE: the same holder and, word for word, the
        # same licence, for every file (lintian does not read it in a
        # binary package).
        with open(os.path.join(self.prefix, "share/doc/takeaway/copyright")) as f:
            paragraphs = f.read().split("\n\n")
        with open(os.path.join(harness.SOURCE, "LICENSE")) as f:
            licence = f.read()
        files = next(p for p in paragraphs if p.startswith("Files: *\n")).split("\n")
        holder = next(line for line in licence.split("\n") if line.startswith("Copyright (c) "))
        self.assertIn("Copyright: " + holder[len("Copyright (c) "):], files)
        self.assertIn("License: Expat", files)
        text = next(p for p in paragraphs if p.startswith("License: Expat\n")).split("\n")[1:]
        self.assertEqual(" ".join(line[1:] for line in text if line != " .").split(),
                         licence[licence.index("Permission"):].split())

    def test_batch_runner_from_an_empty_folder(self):
        env = dict(os.environ, LC_ALL="C.UTF-8")
        installed = run(os.path.join(self.prefix, "bin", "takeaway-batch"), cwd=self.folder,
                        env=env).stdout
        built = run(os.path.join(harness.BUILD, "takeaway-batch"), cwd=self.folder,
                    env=env).stdout
        self.assertEqual(installed, built)
        self.assertEqual(len(harness.reports(installed)), 1 + 14)

    def test_window_program_takes_the_installed_pictures(self):
        pics = harness.assets()
        pickup = frame_number(6, 0, 60)
        with harness.Session(sales=ONE, hold=[pickup], pictures=False,
                             program=os.path.join(self.prefix, "bin", "takeaway")) as s:
            s.wait_held(pickup)
            shot = s.screenshot()
            s.resume()
            status = s.wait_exit()
            complaints = [l for l in s.err_lines if not l.startswith("takeaway: held frame")]
        self.assertEqual((status, complaints), (0, []))
        house = pics["House2.vzk"]
        for row, col in ((0, 0), (8, 8), (16, 16)):
            x, y = 40 * col, 40 * row
            self.assertEqual(shot.crop(x, y, house.width, house.height).data, house.data,
                             "the house at (%d, %d)" % (row, col))
        heart = pics["Love2.vzk"]  # rider 0 stops below the restaurant at (2, 4)
        self.assertEqual(shot.crop(165, 85, heart.width, heart.height).data, heart.data)

    def test_debian_package(self):
        out = os.path.join(self.scratch, "package")
        run("cpack", "-G", "DEB", "--config", os.path.join(harness.BUILD, "CPackConfig.cmake"),
            "-B", out)
        debs = [n for n in os.listdir(out) if n.endswith(".deb")]
        self.assertEqual(len(debs), 1, os.listdir(out))
        deb = os.path.join(out, debs[0])
        root = os.path.join(self.scratch, "root")
        run("dpkg-deb", "-x", deb, root)
        self.assertEqual(files_below(root), sorted("usr/" + f for f in FILES))
        fields = run("dpkg-deb", "-f", deb, "Package", "Depends", text=True).stdout
        self.assertIn("Package: takeaway", fields)
        self.assertIn("libsdl2-2.0-0", fields)
        version = run(os.path.join(root, "usr/bin/takeaway-batch"), "--version", text=True)
        self.assertTrue(version.stdout.startswith("takeaway-batch "))
        checked = subprocess.run(["lintian", "--fail-on", "error,warning", deb],
                                 capture_output=True, text=True, timeout=300)
        self.assertEqual(checked.returncode, 0, "lintian: " + checked.stdout + checked.stderr)

        if os.getuid() != 0 or not os.environ.get("CI"):
            return  # installing for real changes the machine: CI's only
        run("dpkg", "-i", deb)
        try:
            self.assertEqual(run("dpkg-query", "-W", "-f", "${Status}", "takeaway",
                                 text=True).stdout, "install ok installed")
            done = run("/usr/bin/takeaway-batch", cwd=self.folder,
                       env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
            self.assertEqual(len(harness.reports(done)), 1 + 14)
        finally:
            run("dpkg", "-r", "takeaway")
        for f in FILES:
            self.assertFalse(os.path.exists("/usr/" + f), f)


if __name__ == "__main__":
    harness.take_arguments()
    unittest.main()
