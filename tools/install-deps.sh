#!/bin/sh
# Installs with apt what takeaway needs on Debian 12 (other systems with apt
# and these packages should do, untried), as root or through sudo:
#
#   tools/install-deps.sh            to build and run the desktop programs
#   tools/install-deps.sh --web      and to build the page (tools/web-build.sh)
#   tools/install-deps.sh --package  and to make the Debian package (cpack)
#   tools/install-deps.sh --test     all of that, and what every check of
#                                    tools/check.sh needs: sanitizers, fuzzing,
#                                    style, the browsers, the package's lint
set -e
RUN="cmake make g++ pkg-config gzip
  libsdl2-dev libsdl2-ttf-dev libstb-dev libfontconfig-dev libx11-dev fonts-wqy-zenhei"
WEB="emscripten node-acorn nodejs esbuild python3"
PACKAGE="dpkg-dev file"
TEST="clang libclang-rt-dev clang-format python3
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xdotool x11-utils imagemagick lintian man-db locales
  chromium chromium-driver python3-selenium webkit2gtk-driver"

PACKAGES=$RUN
web=no
for a in "$@"; do
  case $a in
    --web) PACKAGES="$PACKAGES $WEB"; web=yes ;;
    --package) PACKAGES="$PACKAGES $PACKAGE" ;;
    --test) PACKAGES="$PACKAGES $WEB $PACKAGE $TEST"; web=yes ;;
    *)
      echo "install-deps.sh: unknown option '$a'" >&2
      echo "usage: tools/install-deps.sh [--web] [--package] [--test]" >&2
      exit 2
      ;;
  esac
done

missing=""
for p in $PACKAGES; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm: Debian's own package, unless the installed nodejs carries it already.
if [ $web = yes ] && ! command -v npm >/dev/null 2>&1; then
  missing="$missing npm"
fi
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
