#!/usr/bin/env python3
"""CPU time of processes, as the kernel's scheduler counts it, and the wall
time of a whole process from its start to its end.

    bench/cpu_time.py    times sleeps of known lengths, to show the clock true
"""

import glob
import os
import subprocess
import sys
import threading
import time


def cpu_ns(pids):
    """Nanoseconds on a CPU so far of every thread of the processes pids
    (/proc/PID/task/*/schedstat)."""
    total = 0
    for pid in pids:
        for path in glob.glob("/proc/%d/task/*/schedstat" % pid):
            try:
                with open(path) as f:
                    total += int(f.read().split()[0])
            except (OSError, ValueError, IndexError):
                pass  # a thread that just ended
    return total


def timed_run(argv, timeout, **popen):
    """Runs argv (with Popen's keyword arguments) and returns the seconds from
    just before its start to its end. The end is read by a blocking wait4, so
    the reading is the child's own: subprocess's wait with a timeout polls with
    sleeps of up to 50 ms, which put every reading on a grid. Past timeout
    seconds the child is killed and TimeoutError raised; a status other than 0
    raises CalledProcessError."""
    t0 = time.perf_counter()
    proc = subprocess.Popen(argv, **popen)
    watchdog = threading.Timer(timeout, proc.kill)
    watchdog.start()
    try:
        _, status, _ = os.wait4(proc.pid, 0)
        t1 = time.perf_counter()
    finally:
        watchdog.cancel()
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode == -9 and t1 - t0 >= timeout:
        raise TimeoutError("%s did not end in %s s" % (argv[0], timeout))
    if proc.returncode != 0:
        raise subprocess.CalledProcessError(proc.returncode, argv)
    return t1 - t0


def polled_run(argv, timeout):
    """The same through subprocess.run with a timeout, as it reads it."""
    t0 = time.perf_counter()
    subprocess.run(argv, timeout=timeout, check=True)
    return time.perf_counter() - t0


def main():
    # What a process costs that does nothing: its start and its end.
    start = sorted(timed_run(["sleep", "0"], 10) for _ in range(9))[4]
    print("sleep 0 (a process's own start and end): %.4f s, median of 9" % start)
    print("a sleep of known length, timed as a whole process, less that (median of 5, range):")
    for length in (0.035, 0.066, 0.1, 0.5):
        for name, timer in (("wait4", timed_run), ("subprocess.run(timeout=)", polled_run)):
            runs = sorted(timer(["sleep", str(length)], 10) - start for _ in range(5))
            print("  sleep %.3f s, %-25s %.4f s (%.4f to %.4f)"
                  % (length, name + ":", runs[2], runs[0], runs[-1]))


if __name__ == "__main__":
    sys.exit(main())
