#!/usr/bin/env bash
# Packages the build, checks the package's files, fields and lintian's verdict, then unpacks it and
# starts the unpacked game offscreen until its first menu.
set -euo pipefail
# usage: check-package.sh BUILD-DIR
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
for tool in dpkg-deb lintian cpack; do
  # CTest reports 77 as skipped.
  command -v "$tool" > /dev/null || { echo "$tool is not installed: the package is not checked"; exit 77; }
done
scratch=$(mktemp -d)
trap 'kill "$game" 2> /dev/null || true; rm -rf "$scratch"' EXIT
game=

"$source_dir/tools/package.sh" --built "$build" "$scratch/out" > "$scratch/package.txt" ||
  { cat "$scratch/package.txt"; echo "the package was not built, or lintian found errors"; exit 1; }
deb=$(ls "$scratch"/out/vyrnox_*.deb)
fail() { echo "$*"; exit 1; }

# Exactly these files, nothing of the runner, the asset compiler or the tests.
app=net.orbek.vyrnox
expected="usr/games/vyrnox
usr/share/applications/$app.desktop
usr/share/doc/vyrnox/changelog.Debian.gz
usr/share/doc/vyrnox/copyright
$(for size in 16 24 32 48 64 128 256; do echo "usr/share/icons/hicolor/${size}x${size}/apps/$app.png"; done)
usr/share/man/man6/vyrnox.6.gz
usr/share/metainfo/$app.metainfo.xml"
listed=$(dpkg-deb --fsys-tarfile "$deb" | tar -t | grep -v '/$' | sed 's|^\./||' | sort)
[ "$listed" = "$(sort <<< "$expected")" ] || fail "the package holds other files than expected:
$(diff <(sort <<< "$expected") - <<< "$listed" || true)"

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = vyrnox ] && [ "$(field Section)" = games ] || fail "package $(field Package), section $(field Section)"
version=$(field Version)
[ "${version%-*}" = "$(cat "$source_dir/assets/VERSION")" ] ||
  fail "package version $version is not assets/VERSION's: tools/package/changelog.Debian needs a new entry"
# dpkg-shlibdeps found the linked libraries; a sound server is recommended, Phonon's back end and
# WAV reader are suggested for the alternative player.
names() { field "$1" | tr ',|' '\n\n' | grep -q "^ *$2\b" || fail "$1 names no $2: $(field "$1")"; }
for dependency in libqt5widgets5 libqt5multimedia5 libphonon4qt5-4; do names Depends $dependency; done
for recommended in pulseaudio pipewire-pulse; do names Recommends $recommended; done
for suggested in phonon4qt5-backend-gstreamer gstreamer1.0-plugins-good; do names Suggests $suggested; done

# No error (tools/package.sh fails on one), and every warning left is explained in the README.
while read -r tag; do
  grep -q "\`$tag\`" "$source_dir/README.md" || fail "lintian warns '$tag', which the README does not explain"
done < <(sed -n 's/^W: vyrnox[^:]*: \([a-z0-9-]*\).*/\1/p' "$scratch/package.txt")

root=$scratch/root
dpkg-deb -x "$deb" "$root"
file "$root/usr/games/vyrnox" | grep -q ", stripped" || fail "the game is not stripped: $(file "$root/usr/games/vyrnox")"
grep -qx "Exec=/usr/games/vyrnox" "$root/usr/share/applications/$app.desktop" || fail "the desktop entry runs another command"
desktop-file-validate "$root/usr/share/applications/$app.desktop"
zcat "$root/usr/share/man/man6/vyrnox.6.gz" | grep -q "^\.TH VYRNOX 6 .*Vyrnox $(cat "$source_dir/assets/VERSION")" ||
  fail "the manual page names no version or another one"

# The unpacked game offscreen with a scratch home: its trace shows a menu (column 10) within a minute.
home=$scratch/home
mkdir -m 700 "$home"
QT_QPA_PLATFORM=offscreen HOME=$home XDG_CONFIG_HOME=$home/.config XDG_RUNTIME_DIR=$home \
  DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent \
  "$root/usr/games/vyrnox" --record "$scratch/recording.txt" --record-trace "$scratch/trace.tsv" &
game=$!
for _ in $(seq 600); do
  awk -F'\t' 'NR > 1 && $10 != -1 { found = 1 } END { exit !found }' "$scratch/trace.tsv" 2> /dev/null && exit 0
  kill -0 "$game" 2> /dev/null || fail "the unpacked game ended before its first menu"
  sleep 0.1
done
fail "the unpacked game showed no menu within a minute"
