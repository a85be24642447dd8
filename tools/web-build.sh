#!/bin/sh
# Installs what the page's build needs where it is missing (install-deps.sh
# --web), then builds takeaway for a browser with Debian's emscripten into
# build-web/; the static site lands in build-web/site/. Serve it with
# tools/web-serve.sh.
set -e
cd "$(dirname "$0")/.."
tools/install-deps.sh --web
JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# A folder configured from web/ alone, as it once was, starts afresh.
if grep -qs '^CMAKE_HOME_DIRECTORY:INTERNAL=.*/web$' build-web/CMakeCache.txt; then
  rm -rf build-web/CMakeCache.txt build-web/CMakeFiles
fi
emcmake cmake -S . -B build-web -DTAKEAWAY_WERROR=ON "$@"
cmake --build build-web -j "$JOBS"
echo "site: build-web/site"
