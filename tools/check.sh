#!/bin/sh
# Installs what is missing, builds takeaway and runs every test.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
cmake -S . -B build -DTAKEAWAY_WERROR=ON
cmake --build build -j "$JOBS"
ctest --test-dir build --output-on-failure -j "$JOBS"
