#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, each from a copy
# of its seed corpus. Fails on any crash, hang, leak or sanitizer report.
set -e
BUILD=$(cd "${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}" && pwd)
SECONDS_EACH=${2:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds=$ROOT/fuzz/corpus/${name#fuzz_}
  mkdir -p "$WORK/$name"
  cp "$seeds"/* "$WORK/$name"/ 2>/dev/null || true
  echo "-- $name"
  (cd "$WORK" && SDL_VIDEODRIVER=dummy TAKEAWAY_SPEED=0 UBSAN_OPTIONS=halt_on_error=1 \
    LSAN_OPTIONS=suppressions=$ROOT/tools/lsan.supp:print_suppressions=0 \
    "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 "$WORK/$name" 2>"$WORK/$name.log") || {
    tail -50 "$WORK/$name.log"
    exit 1
  }
  grep -E '^stat::number_of_executed_units' "$WORK/$name.log" || true
done
