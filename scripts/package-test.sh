#!/usr/bin/env bash
# Checks the Debian package (make package) without touching the system:
#   scripts/package-test.sh [DEB]     (default: dist/tarnwick_VERSION-1_ARCH.deb)
# lintian finds nothing above the overridden tag; the package holds exactly the files listed
# below and names its dependencies; installed with dpkg --root into a throw-away root it passes
# dpkg's own file check, its binaries run there (version, bench signature) and its files say
# what they should; removed again, nothing of it is left.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-info.sh
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="${1:-dist/tarnwick_${release_version}-${debian_revision}_${arch}.deb}"
[ -f "$deb" ] || { echo "package-test: $deb is missing; run make package first" >&2; exit 1; }
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")
. scripts/check-helpers.sh

echo "== lintian"
if command -v lintian >/dev/null; then
    # Root is warned about; that line is lintian's, not a finding.
    lintian --pedantic --show-overrides --fail-on error,warning,info,pedantic "$deb" 2>&1 |
        grep -v 'running with root privileges' || true
    lintian --pedantic --fail-on error,warning,info,pedantic "$deb" >/dev/null 2>&1 || fail "lintian has findings"
else
    echo "(lintian is not installed: skipped)"
fi

echo "== contents"
# Every entry of the package: type, mode, owner and path (a link with its target).
expected_entries='d 755 root/root ./
d 755 root/root ./usr/
d 755 root/root ./usr/games/
- 755 root/root ./usr/games/tarnwick
- 755 root/root ./usr/games/tarnwick-popcnt
- 755 root/root ./usr/games/tarnwick-popcnt-tuned
d 755 root/root ./usr/share/
d 755 root/root ./usr/share/doc/
d 755 root/root ./usr/share/doc/tarnwick/
- 644 root/root ./usr/share/doc/tarnwick/changelog.Debian.gz
- 644 root/root ./usr/share/doc/tarnwick/changelog.gz
- 644 root/root ./usr/share/doc/tarnwick/copyright
d 755 root/root ./usr/share/games/
d 755 root/root ./usr/share/games/plugins/
d 755 root/root ./usr/share/games/plugins/xboard/
- 644 root/root ./usr/share/games/plugins/xboard/tarnwick.eng
d 755 root/root ./usr/share/lintian/
d 755 root/root ./usr/share/lintian/overrides/
- 644 root/root ./usr/share/lintian/overrides/tarnwick
d 755 root/root ./usr/share/man/
d 755 root/root ./usr/share/man/man6/
l 777 root/root ./usr/share/man/man6/tarnwick-popcnt-tuned.6.gz -> tarnwick.6.gz
l 777 root/root ./usr/share/man/man6/tarnwick-popcnt.6.gz -> tarnwick.6.gz
- 644 root/root ./usr/share/man/man6/tarnwick.6.gz'
entries=$(dpkg-deb -c "$deb" | awk '{
    mode = $1; type = substr(mode, 1, 1)
    octal = 0
    for (i = 2; i <= 10; i++) { octal = octal * 2 + (substr(mode, i, 1) != "-") }
    path = $6; for (i = 7; i <= NF; i++) path = path " " $i
    printf "%s %o %s %s\n", type, octal, $2, path }' | sort -k4)
expect_eq "package entries" "$entries" "$(printf '%s\n' "$expected_entries" | sort -k4)"
expect_eq "package name" "$(dpkg-deb -f "$deb" Package)" tarnwick
expect_eq "package version" "$(dpkg-deb -f "$deb" Version)" "$release_version-$debian_revision"
expect_eq "section" "$(dpkg-deb -f "$deb" Section)" games
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6; do
    [[ "$depends" == *"$lib ("* ]] || fail "Depends names no versioned $lib: $depends"
done
echo "Depends: $depends"

echo "== installed into a throw-away root"
root="$work/root"
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The root holds no C library package, so the dependencies cannot be met there, and no shell
# to run the maintainer script in: it runs outside, told the root by DPKG_ROOT.
touch "$work/before-install"
sleep 1
dpkg --root="$root" --log=/dev/null --force-depends --force-script-chrootless -i "$deb" >"$work/install.log" 2>&1 ||
    { cat "$work/install.log" >&2; fail "dpkg -i"; }
# XBoard lists the engine only when its list file is newer than XBoard's settings.
[ "$root/usr/share/games/plugins/xboard/tarnwick.eng" -nt "$work/before-install" ] ||
    fail "the engine-list file keeps the package's time, not the installation's"
dpkg --root="$root" -V tarnwick || fail "dpkg -V: installed files differ from the package's checksums"
expect_eq "package state" "$(dpkg-query --root="$root" -W -f '${Status}' tarnwick)" "install ok installed"
for pair in tarnwick:portable tarnwick-popcnt:popcnt tarnwick-popcnt-tuned:tuned; do
    bin="$root/usr/games/${pair%%:*}"
    "$bin" --version | grep -Eqx "Tarnwick $release_version \[[0-9]{4}-[0-9]{2}-[0-9]{2}\] \(x86_64 ${pair##*:}\)" ||
        fail "$bin --version: $("$bin" --version)"
    "$bin" --help | grep -q 'GPL-3.0-or-later' || fail "$bin --help names no license"
done
expect_eq "engine list" "$(cat "$root/usr/share/games/plugins/xboard/tarnwick.eng")" \
    "$(printf 'plugin spec 0.0\n/usr/games/tarnwick\nchess,spartan,seirawan,berolina')"
page=$(zcat "$root/usr/share/man/man6/tarnwick.6.gz")
[[ "$page" == *"Tarnwick $release_version"* ]] || fail "the manual page names no version $release_version"
[[ "$page" == *"GPL-3.0-or-later"* ]] || fail "the manual page names no license"
[[ "$page" != *@*@* ]] || fail "the manual page keeps a placeholder"
expect_eq "upstream changelog" "$(zcat "$root/usr/share/doc/tarnwick/changelog.gz")" "$(cat CHANGELOG.md)"
grep -qx 'License: GPL-3.0+' "$root/usr/share/doc/tarnwick/copyright" || fail "copyright names no GPL-3.0+"
zcat "$root/usr/share/doc/tarnwick/changelog.Debian.gz" | head -n 1 |
    grep -qx "tarnwick ($release_version-$debian_revision) unstable; urgency=medium" || fail "Debian changelog heading"
# The installed binaries search the nodes of the build's signature.
./scripts/bench-signature.sh "$root/usr/games/tarnwick" "$root/usr/games/tarnwick-popcnt" \
    "$root/usr/games/tarnwick-popcnt-tuned" || fail "bench signature of the installed binaries"

echo "== removed"
dpkg --root="$root" --log=/dev/null --force-script-chrootless -r tarnwick >"$work/remove.log" 2>&1 || { cat "$work/remove.log" >&2; fail "dpkg -r"; }
left=$(cd "$root" && find . -mindepth 1 -not -path './var' -not -path './var/lib' -not -path './var/lib/dpkg' \
    -not -path './var/lib/dpkg/*' | sort)
expect_eq "files left after dpkg -r" "$left" ""
state=$(dpkg-query --root="$root" -W -f '${Status}' tarnwick 2>/dev/null || true)
[[ -z "$state" || "$state" == *" not-installed" ]] || fail "package state after dpkg -r: $state"

finish "package test"
