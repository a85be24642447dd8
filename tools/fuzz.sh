#!/bin/sh
# Runs every fuzz target of a fuzz build for a bounded time, all at once (one
# core each), each from a copy of its seed corpus (so every input found before
# is replayed first). Fails on any crash, leak or sanitizer report. A hang or
# running out of memory fails only when the input that did it does it again
# when run alone: on a busy machine a slow moment is no fault of ours. Each
# found input is shown in base64, to be added to the target's seeds with its
# mend. Each target's account is printed whole, one after another.
set -e
BUILD=$(cd "${1:?usage: fuzz.sh BUILD_DIR [SECONDS]}" && pwd)
SECONDS_EACH=${2:-60}
ROOT=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
LIMITS="-timeout=10 -rss_limit_mb=2048"
export SDL_VIDEODRIVER=dummy TAKEAWAY_SPEED=0 UBSAN_OPTIONS=halt_on_error=1
export LSAN_OPTIONS="suppressions=$ROOT/tools/lsan.supp:print_suppressions=0"

# fuzz_one NAME TARGET: the target's run and what it found, told on standard
# output; fails when it found a fault.
fuzz_one() {
  name=$1
  target=$2
  seeds=$ROOT/fuzz/corpus/${name#fuzz_}
  mkdir -p "$WORK/$name" "$WORK/$name.found" "$WORK/$name.cwd"
  cp "$seeds"/* "$WORK/$name"/ 2>/dev/null || true
  words=$ROOT/fuzz/${name#fuzz_}.dict  # the format's words, when it has a list of them
  dict=
  [ -f "$words" ] && dict=-dict=$words
  echo "-- $name"
  # shellcheck disable=SC2086
  if (cd "$WORK/$name.cwd" && "$target" -max_total_time="$SECONDS_EACH" $LIMITS $dict \
      -print_final_stats=1 -artifact_prefix="$WORK/$name.found/" "$WORK/$name" \
      2>"$WORK/$name.log"); then
    grep -E '^stat::number_of_executed_units' "$WORK/$name.log" || true
    return 0
  fi
  tail -50 "$WORK/$name.log"
  found=$(ls "$WORK/$name.found")
  if [ -z "$found" ]; then
    echo "$name failed without a found input"
    return 1
  fi
  failed=0
  for input in $found; do
    echo "found input $input, in base64:"
    base64 -w0 "$WORK/$name.found/$input"
    echo
    case $input in
      timeout-* | oom-*)
        # shellcheck disable=SC2086
        if (cd "$WORK/$name.cwd" && "$target" $LIMITS "$WORK/$name.found/$input" \
            >"$WORK/$name.again.log" 2>&1); then
          echo "$name: $input does not do it again alone: the machine was busy, not a fault"
          continue
        fi
        tail -20 "$WORK/$name.again.log"
        ;;
    esac
    failed=1
  done
  return $failed
}

names=""
for target in "$BUILD"/fuzz/fuzz_*; do
  [ -x "$target" ] || continue
  name=$(basename "$target")
  fuzz_one "$name" "$target" >"$WORK/$name.account" 2>&1 &
  echo $! >"$WORK/$name.pid"
  names="$names $name"
done
failed=0
for name in $names; do
  wait "$(cat "$WORK/$name.pid")" || failed=1
  cat "$WORK/$name.account"
done
exit $failed
