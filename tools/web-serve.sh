#!/bin/sh
# Serves the site of tools/web-build.sh on 127.0.0.1 (port 8000 unless given):
# then open http://127.0.0.1:PORT/ in a browser.
set -e
cd "$(dirname "$0")/../build-web/site"
PORT=${1:-8000}
echo "http://127.0.0.1:$PORT/"
exec python3 -m http.server --bind 127.0.0.1 "$PORT"
