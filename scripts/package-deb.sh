#!/usr/bin/env bash
# Builds the Debian binary package:
#   scripts/package-deb.sh [OUT_DIR [JOBS]]     (default: dist)
# writes OUT_DIR/tarnwick_VERSION-REVISION_ARCH.deb and prints its path. The three engines are
# built in build-package/ with the flags of Debian's packages (dpkg-buildflags with all its
# hardening: fortified C library calls, stack protection, a read-only GOT), so they differ
# from those of make build in speed a little but search the same nodes. The tree is the one
# make install writes with PREFIX=/usr (binaries in /usr/games, the manual page in section 6,
# XBoard's engine-list file), plus the license and the changelogs in /usr/share/doc/tarnwick.
# The dependencies are computed from the binaries with dpkg-shlibdeps. Needs dpkg-dev.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-dist}"
jobs="${2:-$(nproc 2>/dev/null || echo 2)}"
build=build-package
for tool in dpkg-deb dpkg-shlibdeps dpkg-architecture dpkg-buildflags strip; do
    command -v "$tool" >/dev/null || { echo "package: $tool is missing (Debian: dpkg-dev, binutils)" >&2; exit 1; }
done

flags() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARNWICK_TESTS=OFF \
    -DCMAKE_CXX_FLAGS="$(flags CPPFLAGS) $(flags CXXFLAGS)" -DCMAKE_EXE_LINKER_FLAGS="$(flags LDFLAGS)" >/dev/null
cmake --build "$build" -j "$jobs" --target tarnwick tarnwick-popcnt tarnwick-popcnt-tuned >/dev/null

. scripts/release-info.sh
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
deb="$out/tarnwick_${release_version}-${debian_revision}_${arch}.deb"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"

# The files of make install, staged.
PREFIX=/usr DESTDIR="$root" ./scripts/install.sh install "$build" >/dev/null

# Binaries without symbols (the package carries no debugging data).
for b in "$root"/usr/games/*; do
    strip --strip-unneeded --remove-section=.comment --remove-section=.note "$b"
done

# The manual page compressed, and the same page for the two other binaries' names.
man6="$root/usr/share/man/man6"
gzip -9n "$man6/tarnwick.6"
for b in tarnwick-popcnt tarnwick-popcnt-tuned; do
    ln -s tarnwick.6.gz "$man6/$b.6.gz"
done

# The license, in Debian's machine-readable copyright form, and the changelogs.
doc="$root/usr/share/doc/tarnwick"
install -d "$doc"
cat >"$doc/copyright" <<EOF
Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: Tarnwick
Upstream-Contact: $maintainer

Files: *
Copyright: 2026 The Tarnwick developers
License: GPL-3.0+

License: GPL-3.0+
 This program is free software: you can redistribute it and/or modify
 it under the terms of the GNU General Public License as published by
 the Free Software Foundation, either version 3 of the License, or
 (at your option) any later version.
 .
 This program is distributed in the hope that it will be useful,
 but WITHOUT ANY WARRANTY; without even the implied warranty of
 MERCHANTABILITY or FITNESS FOR A PARTICULAR PURPOSE.  See the
 GNU General Public License for more details.
 .
 You should have received a copy of the GNU General Public License
 along with this program.  If not, see <https://www.gnu.org/licenses/>.
 .
 On Debian systems, the complete text of the GNU General Public License
 version 3 can be found in "/usr/share/common-licenses/GPL-3".
EOF
gzip -9n <CHANGELOG.md >"$doc/changelog.gz"
cat <<EOF | gzip -9n >"$doc/changelog.Debian.gz"
tarnwick (${release_version}-${debian_revision}) unstable; urgency=medium

  * Package of release ${release_version}; the changes are in changelog.gz.

 -- $maintainer  $(date -u -R -d "@$release_epoch")
EOF
chmod 644 "$doc"/*

# Lintian's one finding that does not apply: the package is the project's own, not an upload
# to Debian, so its first changelog entry closes no "intent to package" bug.
install -d "$root/usr/share/lintian/overrides"
cat >"$root/usr/share/lintian/overrides/tarnwick" <<'EOF'
# Built and published by the Tarnwick project, not uploaded to Debian: no ITP bug to close.
tarnwick binary: initial-upload-closes-no-bugs
EOF
chmod 644 "$root/usr/share/lintian/overrides/tarnwick"

# The dependencies, read from the binaries' dynamic sections: dpkg-shlibdeps wants a
# debian/control of a source package around it.
mkdir -p "$work/src/debian"
printf 'Source: tarnwick\n\nPackage: tarnwick\nArchitecture: any\n' >"$work/src/debian/control"
depends=$(cd "$work/src" && dpkg-shlibdeps -O "$root"/usr/games/* 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "package: dpkg-shlibdeps gave no dependencies" >&2; exit 1; }

install -d "$root/DEBIAN"
(cd "$root" && find usr -type f -printf '%P\n' | sort | sed 's|^|usr/|' | xargs md5sum) >"$root/DEBIAN/md5sums"
cat >"$root/DEBIAN/control" <<EOF
Package: tarnwick
Version: ${release_version}-${debian_revision}
Architecture: $arch
Maintainer: $maintainer
Installed-Size: $(du -sk --exclude=DEBIAN "$root" | cut -f1)
Depends: $depends
Suggests: xboard | pychess
Provides: chess-engine
Section: games
Priority: optional
Description: chess-variant engine for XBoard and UCI interfaces
 Tarnwick plays orthodox chess and three variants: Spartan chess, Seirawan
 chess (gating a Hawk and an Elephant from reserve) and Berolina chess. It
 has no window of its own: a graphical interface such as XBoard or pychess
 starts it and talks to it in the XBoard/WinBoard protocol (version 2) or
 in UCI. It plays under the interface's clock, thinks on the opponent's
 time, analyses, searches with several threads and claims results.
 .
 Three builds are included: tarnwick for any 64-bit x86 processor, and
 tarnwick-popcnt and tarnwick-popcnt-tuned for processors with the
 population-count instruction. XBoard lists the engine in its Load Engine
 dialog.
EOF
# XBoard adds an engine-list file to its Load Engine list only when the file is newer than
# the settings XBoard last saved; the package's files carry the release's time, so the list
# file takes the time of the installation. (DPKG_ROOT: the root of an install with --root.)
cat >"$root/DEBIAN/postinst" <<'EOF'
#!/bin/sh
set -e
if [ "$1" = configure ]; then
    touch "${DPKG_ROOT:-}/usr/share/games/plugins/xboard/tarnwick.eng"
fi
exit 0
EOF
chmod 755 "$root/DEBIAN/postinst"
chmod 644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
find "$root" -type d -exec chmod 755 {} +

mkdir -p "$out"
SOURCE_DATE_EPOCH=$release_epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null
echo "$deb"
