#!/usr/bin/env bash
# Builds the Debian package, checks its desktop entry and metadata, unpacks it into a
# fresh temporary root and runs the installed game there once, headless.
#   scripts/package.sh [BUILD_DIR [cmake options...]]
#   (default build/package; the .deb lands in it)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
dir="${1:-$root/build/package}"
shift || true
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$dir" -DBULWARK_TESTS=OFF -DBULWARK_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr "$@"
rm -f "$dir"/bulwark_*.deb
(cd "$dir" && cpack -G DEB >/dev/null)
deb="$(ls "$dir"/bulwark_*.deb)"
echo "package: $deb"
dpkg-deb --field "$deb" Package Version Depends

stage="$(mktemp -d)"
trap 'rm -rf "$stage"' EXIT
dpkg -x "$deb" "$stage/root"
desktop-file-validate "$stage/root/usr/share/applications/"*.desktop
appstreamcli validate --no-net "$stage/root/usr/share/metainfo/"*.metainfo.xml >/dev/null
for size in 48x48 64x64 128x128 256x256 scalable; do
  ls "$stage/root/usr/share/icons/hicolor/$size/apps/"bulwark.* >/dev/null
done
test -s "$stage/root/usr/share/man/man6/bulwark.6.gz" || test -s "$stage/root/usr/share/man/man6/bulwark.6"

# The unpacked game must run from where it is, reading only its own share/ folder.
exe="$stage/root/usr/bin/bulwark"
"$exe" --version
data="$stage/data"
"$exe" --headless --frames 120 --data-dir "$data" --screenshot "$stage/menu.png"
"$exe" --headless --autoplay --games 1 --seed 1 --data-dir "$data" >/dev/null
test -s "$stage/menu.png"
if grep -q "feed" "$data/state/bulwark.log" 2>/dev/null && grep -qi "error" "$data/state/bulwark.log"; then
  echo "the installed game logged errors:" >&2
  grep -i "error" "$data/state/bulwark.log" >&2
  exit 1
fi
echo "package ok: the installed game ran headless from $stage/root/usr/bin"
