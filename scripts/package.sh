#!/usr/bin/env bash
# Makes the .deb from build/ (scripts/build.sh first) and checks it as an
# installed program: unpacked into a temporary root, `quorvo --version`
# answers, and started headless with a temporary HOME it puts its database
# file in that home's data folder and nowhere beside itself. Validates the
# launcher entry and the AppStream metainfo.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --build build --target quorvo quorvo_help quorvo_desktop >/dev/null
rm -rf build/package
(cd build && cpack -G DEB >/dev/null)
deb="$(ls build/package/*.deb)"
echo "== $deb ($(du -h "$deb" | cut -f1))"
dpkg-deb -f "$deb" Depends

work="$(mktemp -d)"
pid=""
cleanup() {
  if [ -n "$pid" ]; then kill "$pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
root="$work/root"
home="$work/home"
mkdir -p "$root" "$home"
dpkg-deb -x "$deb" "$root"

id=example.quorvo.Quorvo
desktop-file-validate "$root/usr/share/applications/$id.desktop"
appstreamcli validate --no-net "$root/usr/share/metainfo/$id.metainfo.xml"
for f in usr/bin/quorvo usr/share/quorvo/Reports/invoice.rpt usr/share/quorvo/quorvohelp.chm \
  usr/share/icons/hicolor/scalable/apps/$id.svg usr/share/icons/hicolor/48x48/apps/$id.png \
  usr/share/man/man1/quorvo.1.gz; do
  [ -f "$root/$f" ] || { echo "missing from the package: /$f" >&2; exit 1; }
done

version="$(env -u DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/quorvo" --version)"
[ "$version" = "Quorvo 3.6" ] || { echo "unexpected --version: $version" >&2; exit 1; }
echo "== $version"

# XDG_DATA_HOME is left unset so the standard ~/.local/share is used.
env -u XDG_DATA_HOME -u XDG_CONFIG_HOME HOME="$home" QT_QPA_PLATFORM=offscreen \
  "$root/usr/bin/quorvo" >"$work/run.log" 2>&1 &
pid=$!
expected="$home/.local/share/Quorvo/quorvo-e.mdb"
for _ in $(seq 100); do
  [ -s "$expected" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
pid=""
if [ ! -s "$expected" ]; then
  cat "$work/run.log" >&2
  echo "the unpacked program made no database file at $expected" >&2
  exit 1
fi
stray="$(find "$root" -name '*.mdb')"
if [ -n "$stray" ]; then
  echo "database files beside the unpacked program: $stray" >&2
  exit 1
fi
echo "== the unpacked program keeps its books in \$HOME/.local/share/Quorvo"
