#!/bin/sh
# Installs what takeaway needs to build, run and test on Debian or Ubuntu.
set -e
PACKAGES="cmake make g++ clang pkg-config python3
  libsdl2-dev libsdl2-ttf-dev libstb-dev libfontconfig-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-dev clang-format
  fonts-wqy-zenhei xvfb xdotool x11-utils imagemagick
  emscripten node-acorn nodejs chromium chromium-driver python3-selenium"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm: Debian's own package, unless the installed nodejs carries it already.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq $missing
