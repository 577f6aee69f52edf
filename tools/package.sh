#!/usr/bin/env bash
# Builds the Debian package of the game with CPack from the build's install rules, and checks it with lintian.
set -euo pipefail
usage="usage: tools/package.sh [--built] [BUILD-DIR [OUT-DIR]]
  Configures and builds the game in BUILD-DIR (default build), writes vyrnox_VERSION_ARCH.deb
  into OUT-DIR (default BUILD-DIR/package) and runs lintian on it when it is installed.
  --built  package what BUILD-DIR has built already, without configuring or building"
built=0
[ "${1:-}" = "--built" ] && { built=1; shift; }
case "${1:-}" in -*) echo "$usage" >&2; exit 2 ;; esac
[ $# -le 2 ] || { echo "$usage" >&2; exit 2; }
build=${1:-build}
out=${2:-$build/package}
cd "$(dirname "$0")/.."

if [ "$built" = 0 ]; then
  echo "package.sh: configuring $build"
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo > /dev/null
  echo "package.sh: building the game and its installed files"
  cmake --build "$build" -j"$(nproc)" --target vyrnox vyrnox-install-files > /dev/null
fi
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" > /dev/null || { echo "package.sh: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
echo "package.sh: packaging into $out"
rm -rf "$out"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/vyrnox_*.deb)
echo "$deb"
if command -v lintian > /dev/null; then
  echo "package.sh: lintian"
  # Errors fail the package; warnings are printed (the README says why each one left stays).
  lintian "$deb" 2> /dev/null
fi
