#!/bin/sh
# Installs what is missing (install-deps.sh --test), then builds takeaway and
# runs every check: style, a Clang build of everything (warnings are
# errors), each fuzz target for a bounded time, the whole test
# suite on a sanitizer build, the kit's tests with one end-to-end run on a
# ThreadSanitizer build (the kit's threads share the frame), the web build with
# its tests in headless Chromium and in WebKitGTK, and the whole test suite on
# a normal build.
#
# After the normal build the stages run at once, each into its own log in
# build-check/ (its account printed when it ends, its whole log when it
# fails); every stage runs to its end, and any failure fails the command. On
# fewer than 4 cores or 8 GiB of free memory, or with CHECK_SERIAL=1, they
# run one after another.
# `tools/check.sh quick` builds and runs the normal build's tests only.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh --test

JOBS=$(nproc 2>/dev/null || echo 2)
FUZZ_SECONDS=${FUZZ_SECONDS:-60}
# The browser tests compare the page with the normal build's programs.
WEB_TESTS="env PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 tests/web/run.py build-web/site build ."

style() {
  tools/format-check.sh
  # ESLint and TypeScript's checker over the page's scripts, as pinned in
  # web/package-lock.json (npm ci fetches nothing else).
  npm ci --no-audit --no-fund --ignore-scripts --prefix web
  web/node_modules/.bin/eslint -c web/eslint.config.js web src/kit/web/kit_web.js
  web/node_modules/.bin/tsc -p web/jsconfig.json
}

fuzzing() {
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -DTAKEAWAY_FUZZ=ON -DTAKEAWAY_TESTS=OFF \
    -DTAKEAWAY_WERROR=ON
  cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
  tools/fuzz.sh build-fuzz "$FUZZ_SECONDS"
}

# The fuzz build compiles only what its targets need; this one, everything.
clang_build() {
  CC=clang CXX=clang++ cmake -S . -B build-clang -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TESTS=ON
  cmake --build build-clang -j "$JOBS"
}

asan() {
  cmake -S . -B build-asan -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TESTS=ON -DTAKEAWAY_SANITIZE=ON
  cmake --build build-asan -j "$JOBS"
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp:print_suppressions=0 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$JOBS"
}

tsan() {
  cmake -S . -B build-tsan -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TESTS=ON -DTAKEAWAY_TSAN=ON
  cmake --build build-tsan -j "$JOBS"
  TSAN_OPTIONS=suppressions=$PWD/tools/tsan.supp:halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$JOBS" -R '^kit\.|^e2e\.mouse_mode$'
}

web_build() {
  JOBS=$JOBS tools/web-build.sh
}

chromium() {
  $WEB_TESTS --engine=chromium
}

# The page's picture for the README is Chromium's: WebKit's run takes none.
webkit() {
  TAKEAWAY_WEB_SHOT=0 $WEB_TESTS --engine=webkit
}

tests() {
  ctest --test-dir build --output-on-failure -j "$JOBS"
}

LOGS=$PWD/build-check
STARTED=""
FAILED=""
# Unset: one after another below 4 cores or 8 GiB of memory free (the
# stages at once took up to 5 GiB on 15 cores); 1 or 0 asks for it, or not.
SERIAL=${CHECK_SERIAL:-auto}
if [ "$SERIAL" = auto ]; then
  SERIAL=0
  free_kib=$(awk '/^MemAvailable:/ { print $2 }' /proc/meminfo 2>/dev/null)
  [ "$JOBS" -lt 4 ] || [ "${free_kib:-0}" -lt $((8 * 1024 * 1024)) ] && SERIAL=1
fi

# start NAME: runs the stage NAME into build-check/NAME.log, in a shell of its
# own (so that its first failing command ends it), in the background unless
# serial.
start() {
  date +%s >"$LOGS/$1.start"
  [ "$SERIAL" = 1 ] && echo "== $1"
  (
    set +e
    (set -e; "$1")
    status=$?
    date +%s >"$LOGS/$1.end"
    exit $status
  ) >"$LOGS/$1.log" 2>&1 &
  echo $! >"$LOGS/$1.pid"
  STARTED="$STARTED $1"
  [ "$SERIAL" = 1 ] && ended "$1"
  return 0
}

# ended NAME: waits for the stage and keeps its status.
ended() {
  if [ ! -f "$LOGS/$1.status" ]; then
    if wait "$(cat "$LOGS/$1.pid")"; then echo 0; else echo 1; fi >"$LOGS/$1.status"
  fi
}

# finish NAME...: waits for each stage, prints its account (the log's last
# lines when it passed, the whole log when it failed).
finish() {
  for stage in "$@"; do
    ended "$stage"
    took=$(($(cat "$LOGS/$stage.end") - $(cat "$LOGS/$stage.start")))
    if [ "$(cat "$LOGS/$stage.status")" = 0 ]; then
      echo "== $stage passed, ${took} s (log: build-check/$stage.log)"
      tail -3 "$LOGS/$stage.log" | sed 's/^/   /'
    else
      echo "== $stage FAILED, ${took} s; its log, build-check/$stage.log:"
      cat "$LOGS/$stage.log"
      echo "== end of $stage's log"
      FAILED="$FAILED $stage"
    fi
  done
}

if [ "$1" = quick ]; then
  echo "== normal build"
  cmake -S . -B build -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TESTS=ON
  cmake --build build -j "$JOBS"
  echo "== tests, normal build"
  tests
  exit 0
fi

rm -rf "$LOGS"
mkdir -p "$LOGS"
BEGUN=$(date +%s)
echo "== normal build"
cmake -S . -B build -DTAKEAWAY_WERROR=ON -DTAKEAWAY_TESTS=ON
cmake --build build -j "$JOBS"

# Each stage needs the normal build at most; the browsers' suites the web
# build too.
start web_build
start style
start fuzzing
start clang_build
start asan
start tsan
start tests
finish web_build
if [ -z "$FAILED" ]; then
  start chromium
  start webkit
fi
finish style fuzzing clang_build asan tsan tests
case " $STARTED " in *" chromium "*) finish chromium webkit ;; esac

echo "== all stages: $(($(date +%s) - BEGUN)) s after the start of the normal build, on $JOBS cores"
if [ -n "$FAILED" ]; then
  echo "== FAILED:$FAILED"
  exit 1
fi
echo "== every check passed"
