#!/usr/bin/env bash
# Installs the binaries of BUILD_DIR into temporary staging roots through the Makefile,
# checks every installed file, uninstalls and checks that only the files that were there
# before are left. Usage: scripts/install-test.sh BUILD_DIR
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:?usage: scripts/install-test.sh BUILD_DIR}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$2" = "$3" ] || fail "$1: expected [$3], got [$2]"; }
files_in() { (cd "$1" && find . -type f | sed 's|^\./|/|' | sort); }
# -o build: the binaries are there already; the install recipe alone runs.
make_install() { make -s --no-print-directory -o build "$@" INSTALL_FROM="$build" >/dev/null; }
version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)

# Each case: PREFIX, extra make arguments, the binaries' folder, the man folder.
while IFS='|' read -r prefix extra bindir mandir; do
    echo "case: PREFIX=$prefix $extra"
    dest="$work/root-$RANDOM$RANDOM"
    engdir="$prefix/share/games/plugins/xboard"
    # Files of other packages in the same folders must survive the uninstall.
    mkdir -p "$dest$engdir" "$dest$bindir"
    echo 'plugin spec 0.0' >"$dest$engdir/fairymax.eng"
    echo other >"$dest$bindir/tarnwick-old"
    before=$(files_in "$dest")

    # shellcheck disable=SC2086
    make_install install PREFIX="$prefix" DESTDIR="$dest" $extra
    expected=$(printf '%s\n' "$before" "$bindir/tarnwick" "$bindir/tarnwick-popcnt" "$bindir/tarnwick-popcnt-tuned" \
        "$mandir/man6/tarnwick.6" "$engdir/tarnwick.eng" | sort)
    expect_eq "installed files" "$(files_in "$dest")" "$expected"

    expect_eq "engine list" "$(cat "$dest$engdir/tarnwick.eng")" \
        "$(printf 'plugin spec 0.0\n%s\nchess,spartan,seirawan,berolina' "$bindir/tarnwick")"
    for pair in tarnwick:portable tarnwick-popcnt:popcnt tarnwick-popcnt-tuned:tuned; do
        bin=$dest$bindir/${pair%%:*}
        [ -x "$bin" ] || fail "$bin is not executable"
        "$bin" --version | grep -Eqx "Tarnwick $version \[[0-9]{4}-[0-9]{2}-[0-9]{2}\] \(x86_64 ${pair##*:}\)" ||
            fail "$bin --version: $("$bin" --version)"
    done
    page="$dest$mandir/man6/tarnwick.6"
    grep -q '@[A-Z]*@' "$page" && fail "man page keeps a placeholder: $(grep -o '@[A-Z]*@' "$page" | head -1)"
    grep -q "^\.TH TARNWICK 6 .*Tarnwick $version" "$page" || fail "man page does not name version $version"
    grep -qF "$bindir/tarnwick\\-popcnt" "$page" || fail "man page does not list $bindir"
    grep -qF "$engdir/tarnwick.eng" "$page" || fail "man page does not list $engdir"
    if command -v man >/dev/null; then
        warnings=$(LANG=C MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
        expect_eq "man page warnings" "$warnings" ""
    fi

    # shellcheck disable=SC2086
    make_install uninstall PREFIX="$prefix" DESTDIR="$dest" $extra
    expect_eq "files after uninstall" "$(files_in "$dest")" "$before"
    # shellcheck disable=SC2086
    make_install uninstall PREFIX="$prefix" DESTDIR="$dest" $extra || fail "a second uninstall failed"
done <<'CASES'
/usr/local||/usr/local/games|/usr/local/share/man
/usr||/usr/games|/usr/share/man
/opt/tw|BINDIR=/opt/tw/bin MANDIR=/opt/tw/man|/opt/tw/bin|/opt/tw/man
CASES

# Into an empty root: only the binaries' folder is left, the folders made for the engine list
# and the manual page go with their files.
dest="$work/root-empty"
mkdir -p "$dest"
make_install install DESTDIR="$dest"
make_install uninstall DESTDIR="$dest"
expect_eq "folders after uninstall" "$(cd "$dest" && find . -mindepth 1 | sort)" \
    "$(printf '%s\n' ./usr ./usr/local ./usr/local/games ./usr/local/share ./usr/local/share/man)"

# Without the binaries nothing is installed.
dest="$work/root-missing"
mkdir -p "$work/empty-build" "$dest"
if PREFIX=/usr/local DESTDIR="$dest" ./scripts/install.sh install "$work/empty-build" 2>/dev/null; then
    fail "install without binaries succeeded"
fi
expect_eq "files after a failed install" "$(files_in "$dest")" ""

[ "$failures" -eq 0 ] && echo "install test passed"
exit $((failures > 0))
