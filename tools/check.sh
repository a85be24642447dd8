#!/bin/sh
# Installs what is missing, then builds takeaway and runs every check: style,
# each fuzz target for a bounded time, the whole test suite on a sanitizer
# build, the kit's tests with one end-to-end run on a ThreadSanitizer build
# (the kit's threads share the frame), the web build with its tests in
# headless Chromium and in WebKitGTK, and the whole test suite on a normal build.
# `tools/check.sh quick` runs the normal build's tests only.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh

JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_SECONDS=${FUZZ_SECONDS:-60}

if [ "$1" != quick ]; then
  echo "== style"
  tools/format-check.sh

  echo "== fuzzing, $FUZZ_SECONDS s per target"
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTAKEAWAY_FUZZ=ON -DTAKEAWAY_TESTS=OFF -DTAKEAWAY_WERROR=ON
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
  tools/fuzz.sh build-fuzz "$FUZZ_SECONDS"

  echo "== tests, AddressSanitizer and UndefinedBehaviorSanitizer build"
  cmake -S . -B build-asan -DTAKEAWAY_WERROR=ON -DTAKEAWAY_SANITIZE=ON
  cmake --build build-asan -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS"

  echo "== kit tests and one end-to-end run, ThreadSanitizer build"
  cmake -S . -B build-tsan -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TSAN=ON
  cmake --build build-tsan -j "$JOBS"
  TSAN_OPTIONS=suppressions=$PWD/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R '^kit\.|^e2e\.mouse_mode$'
fi

echo "== normal build"
cmake -S . -B build -DTAKEAWAY_WERROR=ON
cmake --build build -j "$JOBS"

if [ "$1" != quick ]; then
  # The browser tests compare the page with the normal build's programs.
  echo "== web build, and its tests in headless Chromium and in WebKitGTK"
  JOBS=$JOBS tools/web-build.sh
  PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/web/run.py build-web/site build . --engine=chromium
  PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/web/run.py build-web/site build . --engine=webkit
fi

echo "== tests, normal build"
ctest --test-dir build --output-on-failure -j "$JOBS"
