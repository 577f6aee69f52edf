#!/usr/bin/env bash
# Installs the build into a fresh prefix, checks what lands where, and runs the desktop validators.
set -euo pipefail
# usage: check-install.sh BUILD-DIR [CMAKE]
build=$1
cmake=${2:-cmake}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" > /dev/null

app=net.orbek.vyrnox
[ -x "$prefix/bin/vyrnox" ] || { echo "bin/vyrnox is missing or not executable"; exit 1; }
for f in "share/applications/$app.desktop" "share/metainfo/$app.metainfo.xml" share/man/man6/vyrnox.6.gz; do
  [ -s "$prefix/$f" ] || { echo "$f is missing"; exit 1; }
done
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
  [ -s "$icon" ] || { echo "icon ${size}x${size} is missing"; exit 1; }
  # The PNG header's width and height, big-endian, at bytes 16 to 23.
  read -r w h <<< "$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4, $7*256+$8}')"
  [ "$w" = "$size" ] && [ "$h" = "$size" ] || { echo "icon ${size}x${size} is ${w}x${h}"; exit 1; }
done
grep -qx "Icon=$app" "$prefix/share/applications/$app.desktop" || { echo "the desktop entry names another icon"; exit 1; }
# The game in bin is found on the PATH; the Debian package's entry names its own place.
grep -qx "Exec=vyrnox" "$prefix/share/applications/$app.desktop" || { echo "the desktop entry runs another command"; exit 1; }
# Nothing of the Debian package's own layout.
[ ! -e "$prefix/games" ] && [ ! -e "$prefix/share/doc/vyrnox" ] || { echo "the Debian layout was installed too"; exit 1; }

skipped=0
if command -v desktop-file-validate > /dev/null; then
  desktop-file-validate "$prefix/share/applications/$app.desktop"
else
  echo "desktop-file-validate is not installed: the desktop entry is not validated"; skipped=1
fi
if command -v appstreamcli > /dev/null; then
  # Clean means not even a pedantic note.
  report=$(appstreamcli validate --pedantic --no-net --no-color "$prefix/share/metainfo/$app.metainfo.xml") ||
    { echo "$report"; exit 1; }
  ! grep -E '^[EWIP]:' <<< "$report" || exit 1
else
  echo "appstreamcli is not installed: the metainfo is not validated"; skipped=1
fi
# CTest reports 77 as skipped.
[ "$skipped" = 0 ] || exit 77
