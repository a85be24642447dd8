#!/bin/sh
# Fails when a C++ file of ours differs from what clang-format makes of it.
# With --fix, rewrites them instead.
set -e
cd "$(dirname "$0")/.."
files=$(git ls-files '*.cpp' '*.h')
if [ "$1" = "--fix" ]; then
  # shellcheck disable=SC2086
  clang-format -i $files
else
  # shellcheck disable=SC2086
  clang-format --dry-run -Werror $files
fi
