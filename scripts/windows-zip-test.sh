#!/usr/bin/env bash
# Checks the Windows zip (make windows-zip):
#   scripts/windows-zip-test.sh [ZIP [BUILD_DIR]]
#     (defaults: dist/tarnwick-VERSION-windows-x86_64.zip, build-windows)
# It holds exactly the files listed below in one folder; its .exe files are byte for byte those
# of BUILD_DIR (the ones make bench-signature runs under wine) and are 64-bit Windows programs;
# its text files end every line in CR LF, carry no placeholder, and the README names each
# binary, WinBoard, UCI and the license.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-info.sh
zip_file="${1:-dist/tarnwick-$release_version-windows-x86_64.zip}"
build="${2:-build-windows}"
[ -f "$zip_file" ] || { echo "windows-zip-test: $zip_file is missing; run make windows-zip first" >&2; exit 1; }
. scripts/check-helpers.sh
folder="tarnwick-$release_version"

expected=$(printf "$folder/%s\n" "" CHANGELOG.txt LICENSE.txt README.txt tarnwick-popcnt-tuned.exe tarnwick-popcnt.exe \
    tarnwick.exe | sort)
entries=$(unzip -Z1 "$zip_file" | sort)
[ "$entries" = "$expected" ] || fail "zip entries: $(diff <(echo "$expected") <(echo "$entries") | grep '^[<>]' | head -5)"
unzip -q "$zip_file" -d "$work"
dir="$work/$folder"

for e in tarnwick tarnwick-popcnt tarnwick-popcnt-tuned; do
    cmp -s "$dir/$e.exe" "$build/$e.exe" || fail "$e.exe is not the one in $build"
    file "$dir/$e.exe" | grep -q 'PE32+ executable (console) x86-64' || fail "$e.exe: $(file -b "$dir/$e.exe")"
done
for t in README.txt LICENSE.txt CHANGELOG.txt; do
    lines=$(wc -l <"$dir/$t")
    crlf=$(grep -c $'\r$' "$dir/$t" || true)
    [ "$lines" -gt 0 ] && [ "$lines" = "$crlf" ] || fail "$t: $crlf of $lines lines end in CR LF"
    grep -q '@[A-Z]*@' "$dir/$t" && fail "$t keeps a placeholder"
    [ "$(tail -c 2 "$dir/$t" | od -An -c | tr -d ' ')" = '\r\n' ] || fail "$t does not end in CR LF"
done
cmp -s <(tr -d '\r' <"$dir/LICENSE.txt") LICENSE || fail "LICENSE.txt is not LICENSE"
cmp -s <(tr -d '\r' <"$dir/CHANGELOG.txt") CHANGELOG.md || fail "CHANGELOG.txt is not CHANGELOG.md"
for word in tarnwick.exe tarnwick-popcnt.exe tarnwick-popcnt-tuned.exe WinBoard UCI GPL-3.0-or-later "Version $release_version."; do
    grep -qF "$word" "$dir/README.txt" || fail "README.txt does not name $word"
done

finish "Windows zip test ($(echo "$entries" | grep -c .) entries)"
