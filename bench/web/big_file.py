#!/usr/bin/python3
"""Times a large order file chosen in the page, in headless Chromium: from
handing the file to the page's file input to the first report (or the
refusal), for three shapes of a 100 MB file: 999 orders then white space,
far too many orders (refused at the 1000th), one endless number (refused).

Usage: big_file.py SITE-DIR BUILD-DIR SOURCE-DIR (the web tests' arguments;
run with Debian's python3). The time includes the driver's copy of the file.
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                                "tests", "web"))
import browser  # noqa: E402

SIZE = 100 * 1000 * 1000


def shapes():
    orders = "".join("%d 0 2 4 10 12\n" % (k + 1) for k in range(999))
    many = "".join("%d %d 2 4 10 12\n" % (k + 1, k) for k in range(10000))
    return {"999 orders, then white space": orders + " " * (SIZE - len(orders)),
            "too many orders": many * (SIZE // len(many)),
            "one endless number": "1" * SIZE}


def main():
    browser.take_arguments()
    with tempfile.TemporaryDirectory() as d, browser.Browser() as b:
        for name, text in shapes().items():
            path = os.path.join(d, "orders.txt")
            with open(path, "w") as f:
                f.write(text)
            b.open("?speed=0")
            b.wait_state("idle")
            start = time.monotonic()
            b.driver.find_element("id", "file").send_keys(path)
            b.wait(lambda: "时间：" in b.report() or b.state() == "refused", "the start", 120)
            print("%-30s %.2f s to %s" % (name, time.monotonic() - start,
                                          "the first report" if b.state() != "refused"
                                          else "the refusal"))


if __name__ == "__main__":
    main()
