"""CPU time of processes, as the kernel's scheduler counts it."""

import glob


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
