#!/usr/bin/env bash
# Packs the Windows builds of BUILD_DIR (make windows) into the zip users download:
#   scripts/windows-zip.sh [BUILD_DIR [OUT_DIR]]     (defaults: build-windows, dist)
# writes OUT_DIR/tarnwick-VERSION-windows-x86_64.zip and prints its path. It holds one folder,
# tarnwick-VERSION/, with the three .exe files as built (the files whose bench and perft
# make bench-signature checks under wine), README.txt, LICENSE.txt and CHANGELOG.txt, the
# text files with Windows line ends so that Notepad shows them right. Needs zip.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build-windows}"
out="${2:-dist}"
command -v zip >/dev/null || { echo "windows-zip: zip is missing (Debian: zip)" >&2; exit 1; }
. scripts/release-info.sh

exes=(tarnwick.exe tarnwick-popcnt.exe tarnwick-popcnt-tuned.exe)
for e in "${exes[@]}"; do
    [ -f "$build/$e" ] || { echo "windows-zip: $build/$e is missing; run make windows first" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
folder="tarnwick-$release_version"
dir="$work/$folder"
mkdir -p "$dir"
for e in "${exes[@]}"; do
    cp "$build/$e" "$dir/$e"
done
crlf() { sed 's/\r$//; s/$/\r/'; }
sed "s/@VERSION@/$release_version/g" docs/README-windows.txt | crlf >"$dir/README.txt"
crlf <LICENSE >"$dir/LICENSE.txt"
crlf <CHANGELOG.md >"$dir/CHANGELOG.txt"
# The same time stamp on every entry, so the same files give the same zip.
find "$dir" -exec touch -d "@$release_epoch" {} +
chmod 644 "$dir"/*

zip_file="tarnwick-$release_version-windows-x86_64.zip"
mkdir -p "$out"
rm -f "$out/$zip_file"
(cd "$work" && find "$folder" | sort | TZ=UTC zip -X -q "$zip_file" -@)
mv "$work/$zip_file" "$out/$zip_file"
echo "$out/$zip_file"
