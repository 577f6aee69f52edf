#!/usr/bin/env bash
# Builds the Debian package of the game with CPack from the build's install rules, and checks it with lintian.
set -euo pipefail
usage="usage: tools/package.sh [--built BUILD-DIR] [OUT-DIR]
  Installs what is missing, builds the game into build/ (tools/build.sh), writes
  vyrnox_VERSION_ARCH.deb into OUT-DIR (default: the build folder's package/) and runs lintian on it.
  --built BUILD-DIR  package what BUILD-DIR has built already, without installing or building"
repo=$(cd "$(dirname "$0")/.." && pwd)
build=
case "${1:-}" in
  -h | --help) echo "$usage"; exit 0 ;;
  --built) [ $# -ge 2 ] || { echo "$usage" >&2; exit 2; }; build=$2; shift 2 ;;
esac
case "${1:-}" in -*) echo "$usage" >&2; exit 2 ;; esac
[ $# -le 1 ] || { echo "$usage" >&2; exit 2; }
if [ -z "$build" ]; then
  "$repo/tools/build.sh" vyrnox vyrnox-install-files
  build=$repo/build
fi
out=${1:-$build/package}
for tool in cpack dpkg-deb dpkg-shlibdeps; do
  command -v "$tool" > /dev/null || { echo "package.sh: $tool is missing (tools/install-deps.sh installs it)" >&2; exit 1; }
done
echo "packaging into $out"
rm -rf "$out"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
cpack --config "$build/CPackConfig.cmake" -B "$out" > "$log" 2>&1 || { cat "$log" >&2; exit 1; }
rm -rf "$out/_CPack_Packages"
deb=$(ls "$out"/vyrnox_*.deb)
echo "$deb"
if command -v lintian > /dev/null; then
  echo "lintian:"
  # Errors fail the package; warnings are printed (the README says why each one left stays).
  lintian "$deb" 2> /dev/null
fi
