#!/usr/bin/env bash
# Installs or uninstalls the engine: scripts/install.sh install|uninstall [BUILD_DIR]
# Honours PREFIX (default /usr/local), BINDIR (default PREFIX/games), MANDIR (default
# PREFIX/share/man) and DESTDIR (a staging root, prepended to every path written).
# The engine-list file names the installed binary by its full path, so XBoard and pychess
# start it whatever their PATH holds.
set -euo pipefail
cd "$(dirname "$0")/.."
action="${1:-}"
build="${2:-build}"
prefix="${PREFIX:-/usr/local}"
bindir="${BINDIR:-$prefix/games}"
mandir="${MANDIR:-$prefix/share/man}"
engdir="$prefix/share/games/plugins/xboard"
root="${DESTDIR:-}"

binaries=(tarnwick tarnwick-popcnt tarnwick-popcnt-tuned)
# Every file installed, the one list uninstall removes.
files=("${binaries[@]/#/$bindir/}" "$mandir/man6/tarnwick.6" "$engdir/tarnwick.eng")

case "$action" in
install)
    for b in "${binaries[@]}"; do
        [ -x "$build/$b" ] || { echo "install: $build/$b is missing; run make build first" >&2; exit 1; }
    done
    install -d "$root$bindir" "$root$mandir/man6" "$root$engdir"
    for b in "${binaries[@]}"; do
        install -m 755 "$build/$b" "$root$bindir/$b"
    done
    version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
    sed "s/@VERSION@/$version/g; s|@BINDIR@|$bindir|g; s|@ENGDIR@|$engdir|g" docs/tarnwick.6 >"$root$mandir/man6/tarnwick.6"
    chmod 644 "$root$mandir/man6/tarnwick.6"
    # XBoard's engine-list format: a header line, the engine command, the variants it plays
    # (normal chess is "chess" there; pychess lists only files whose variants begin with it).
    printf 'plugin spec 0.0\n%s\nchess,spartan,seirawan,berolina\n' "$bindir/tarnwick" >"$root$engdir/tarnwick.eng"
    chmod 644 "$root$engdir/tarnwick.eng"
    printf '%s\n' "${files[@]/#/$root}"
    ;;
uninstall)
    for f in "${files[@]}"; do
        rm -f "$root$f"
    done
    # Folders of the engine list and the manual section that are left empty; the binaries'
    # folder stays (it is the system's games folder).
    for d in "$engdir" "$prefix/share/games/plugins" "$prefix/share/games" "$mandir/man6"; do
        rmdir "$root$d" 2>/dev/null || true
    done
    ;;
*)
    echo "usage: scripts/install.sh install|uninstall [BUILD_DIR]" >&2
    exit 2
    ;;
esac
