#!/bin/sh
# Installs what takeaway needs to build, run, test and package on Debian 12
# (other systems with apt and these packages should do, untried): as root, or
# as a user who may use sudo.
set -e
PACKAGES="cmake make g++ clang pkg-config python3 gzip
  libsdl2-dev libsdl2-ttf-dev libstb-dev libfontconfig-dev libx11-dev
  libgtest-dev libgmock-dev libbenchmark-dev libclang-rt-dev clang-format
  fonts-wqy-zenhei xvfb xdotool x11-utils imagemagick
  dpkg-dev file lintian man-db locales
  emscripten node-acorn nodejs chromium chromium-driver python3-selenium webkit2gtk-driver"

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm: Debian's own package, unless the installed nodejs carries it already.
command -v npm >/dev/null 2>&1 || missing="$missing npm"
[ -z "$missing" ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  AS_ROOT=""
elif command -v sudo >/dev/null 2>&1; then
  AS_ROOT=sudo
else
  echo "install-deps.sh: these packages are missing:$missing" >&2
  echo "install-deps.sh: run this script as root, or install sudo, to install them" >&2
  exit 1
fi
# sudo keeps little of the environment: the setting goes on its command line.
# shellcheck disable=SC2086
$AS_ROOT env DEBIAN_FRONTEND=noninteractive apt-get update -qq
# shellcheck disable=SC2086
$AS_ROOT env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
