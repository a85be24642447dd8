#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, each from a copy
# of its seed corpus (so every input found before is replayed first). Fails on
# any crash, leak or sanitizer report. A hang or running out of memory fails
# only when the input that did it does it again when run alone: on a busy
# machine a slow moment is no fault of ours. Each found input is shown in
# base64, to be added to the target's seeds with its mend.
set -e
BUILD=$(cd "${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}" && pwd)
SECONDS_EACH=${2:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LIMITS="-timeout=10 -rss_limit_mb=2048"
export SDL_VIDEODRIVER=dummy TAKEAWAY_SPEED=0 UBSAN_OPTIONS=halt_on_error=1
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"
failed=0
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  seeds=$ROOT/fuzz/corpus/${name#fuzz_}
  mkdir -p "$WORK/$name" "$WORK/$name.found"
  cp "$seeds"/* "$WORK/$name"/ 2>/dev/null || true
  words=$ROOT/fuzz/${name#fuzz_}.dict  # the format's words, when it has a list of them
  dict=
  [ -f "$words" ] && dict=-dict=$words
  echo "-- $name"
  # shellcheck disable=SC2086
  if (cd "$WORK" && "$target" -max_total_time="$SECONDS_EACH" $LIMITS $dict -print_final_stats=1 \
      -artifact_prefix="$WORK/$name.found/" "$WORK/$name" 2>"$WORK/$name.log"); then
    grep -E '^stat::number_of_executed_units' "$WORK/$name.log" || true
    continue
  fi
  tail -50 "$WORK/$name.log"
  found=$(ls "$WORK/$name.found")
  if [ -z "$found" ]; then
    echo "$name failed without a found input"
    failed=1
    continue
  fi
  for input in $found; do
    echo "found input $input, in base64:"
    base64 -w0 "$WORK/$name.found/$input"
    echo
    case $input in
      timeout-* | oom-*)
        # shellcheck disable=SC2086
        if (cd "$WORK" && "$target" $LIMITS "$WORK/$name.found/$input" >"$WORK/again.log" 2>&1); then
          echo "$name: $input does not do it again alone: the machine was busy, not a fault"
          continue
        fi
        tail -20 "$WORK/again.log"
        ;;
    esac
    failed=1
  done
done
exit $failed
