#!/usr/bin/env python3
"""Times takeaway-batch on a 999-order file, one order every 4 ticks.

Usage: run_batch.py BUILD_DIR [RUNS]. Prints the CPU time of one run (user +
system, median of RUNS) with the report written to a file, in both encodings.
"""
import os
import resource
import statistics
import subprocess
import sys
import tempfile

here = os.path.dirname(os.path.abspath(__file__))
build = os.path.abspath(sys.argv[1])
runs = int(sys.argv[2]) if len(sys.argv) > 2 else 21
batch = os.path.join(build, "takeaway-batch")

with tempfile.TemporaryDirectory() as d:
    with open(os.path.join(d, "sales.txt"), "w") as f:
        subprocess.run([sys.executable, os.path.join(here, "gen_orders.py"), "999", "4"], stdout=f, check=True)
    # GBK under the tests' own GBK locale, which the build makes.
    gbk = {"LOCPATH": os.path.join(build, "tests", "locale"), "LC_ALL": "zh_CN.GBK"}
    for name, env in (("UTF-8", {"LC_ALL": "C.UTF-8"}), ("GBK", gbk)):
        times = []
        for _ in range(runs):
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            with open(os.path.join(d, "report.txt"), "wb") as out:
                subprocess.run([batch], cwd=d, stdout=out, env={**os.environ, **env}, check=True)
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times.append((after.ru_utime - before.ru_utime) + (after.ru_stime - before.ru_stime))
        size = os.path.getsize(os.path.join(d, "report.txt"))
        with open(os.path.join(d, "report.txt"), "rb") as r:
            ticks = r.read().count("时间：".encode("utf-8" if name == "UTF-8" else "gbk"))
        print(f"{name}: {ticks} ticks, {size} bytes of report, "
              f"CPU median {statistics.median(times) * 1000:.1f} ms, max {max(times) * 1000:.1f} ms")
