#!/usr/bin/env bash
# Installs an already built build folder into a temporary prefix and checks what lands there:
# the batch program on the installed example, the desktop entry, the AppStream data and the
# manual pages; then builds the Debian package, lists it and runs lintian on it.
# Usage: scripts/package-test.sh [BUILD_DIR]   (default build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for f in bin/kvistrel bin/kvistrel-batch bin/kvistrel-gen \
         share/kvistrel/Kvistrel4.ICO share/kvistrel/kviscredits4.txt \
         share/kvistrel/examples/Kvitberghola.grt share/mime/packages/kvistrel.xml \
         share/icons/hicolor/16x16/apps/kvistrel.png share/icons/hicolor/256x256/apps/kvistrel.png \
         share/man/man1/kvistrel.1.gz share/man/man1/kvistrel-batch.1.gz \
         share/man/man1/kvistrel-gen.1.gz; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f" >&2; exit 1; }
done

# Answered before any window opens, so they need no display.
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kvistrel" --version | grep -q '^kvistrel [0-9]'
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/kvistrel" --help | grep -q '^Usage: kvistrel'
"$prefix/bin/kvistrel-batch" --version | grep -q '^kvistrel-batch [0-9]'
"$prefix/bin/kvistrel-batch" "$prefix/share/kvistrel/examples/Kvitberghola.grt" --quiet \
  --stamp "13.12.2026 12:00:00"
[ -s "$prefix/share/kvistrel/examples/Kvitberghola.krt" ] || { echo "no listing" >&2; exit 1; }

desktop-file-validate "$prefix/share/applications/org.kvistrel.Kvistrel.desktop"
appstreamcli validate --no-net "$prefix/share/metainfo/org.kvistrel.Kvistrel.metainfo.xml"
for page in "$prefix"/share/man/man1/*.1.gz; do
  # man prints formatting problems as warnings on standard error; any is a failure.
  problems=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null)
  [ -z "$problems" ] || { echo "$page: $problems" >&2; exit 1; }
done

rm -f "$build"/kvistrel_*.deb
log=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
deb=$(ls "$build"/kvistrel_*.deb)
dpkg-deb -c "$deb" | awk '{print $6}' | grep -E 'bin/|\.desktop|metainfo|mime/|hicolor/.*png|man1|kvistrel/'
# The newest changelog entry names the version being packaged.
version=$(dpkg-deb -f "$deb" Version)
zcat "$prefix/share/doc/kvistrel/changelog.Debian.gz" | head -1 | grep -qF "kvistrel ($version)" ||
  { echo "packaging/debian/changelog has no entry for $version" >&2; exit 1; }
# Errors fail the step; warnings are printed for the reader.
lintian --fail-on error --tag-display-limit 0 "$deb"
