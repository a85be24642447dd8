#!/usr/bin/env python3
"""Writes an order file: N orders, one every STEP ticks, between random houses."""
import random
import sys

n = int(sys.argv[1]) if len(sys.argv) > 1 else 999
step = int(sys.argv[2]) if len(sys.argv) > 2 else 4
rng = random.Random(7)
for k in range(1, n + 1):
    houses = [2 * rng.randrange(9) for _ in range(4)]
    print(k, step * k, *houses)
