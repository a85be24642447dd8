#!/bin/sh
# Runs the kit's benchmark in a fresh Xvfb and prints its figures.
#   bench/kit/run.sh BUILD-DIR     (configured with -DTAKEAWAY_BENCH=ON)
# Builds nothing. Needs Xvfb.
set -eu
build=${1:?usage: run.sh BUILD-DIR}
bench="$build/bench/kit/kit_bench"
[ -x "$bench" ] || { echo "no $bench: build the kit_bench target first" >&2; exit 1; }
fifo_dir=$(mktemp -d)
mkfifo "$fifo_dir/display"
# Xvfb picks a free display and writes its number to the pipe.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$fifo_dir/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$fifo_dir"' EXIT INT TERM
read -r display <"$fifo_dir/display"
unset SDL_VIDEODRIVER TAKEAWAY_SPEED TAKEAWAY_HOLD
DISPLAY=":$display" "$bench"
