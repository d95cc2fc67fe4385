#!/usr/bin/env bash
# Checks the source tarball (make dist) as a user meets it, away from git:
#   scripts/dist-test.sh [TARBALL [MAKE_TARGET ...]]
#     (defaults: dist/tarnwick-VERSION.tar.gz; test-release bench-signature)
# It holds one folder tarnwick-VERSION/ with exactly the files git tracks in the commit it was
# cut from (DIST_REF, else the tag vVERSION when it exists, else HEAD) and no .git; unpacked in a
# temporary folder, the make targets pass there (make test for the whole set; CI runs the
# release tests, the sanitizer build being checked on the clone already).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/release-info.sh
tarball="${1:-dist/tarnwick-$release_version.tar.gz}"
shift || true
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(test-release bench-signature)
[ -f "$tarball" ] || { echo "dist-test: $tarball is missing; run make dist first" >&2; exit 1; }
tarball=$(cd "$(dirname "$tarball")" && pwd)/$(basename "$tarball")
. scripts/check-helpers.sh

ref="${DIST_REF:-}"
if [ -z "$ref" ]; then
    ref=HEAD
    git rev-parse -q --verify "refs/tags/v$release_version" >/dev/null && ref="v$release_version"
fi
folder="tarnwick-$release_version"
listed=$(tar -tzf "$tarball" | grep -v '/$' | sort)
tracked=$(git ls-tree -r --name-only "$ref" | sed "s|^|$folder/|" | sort)
[ "$listed" = "$tracked" ] || fail "the tarball's files differ from those of $ref: $(diff <(echo "$tracked") <(echo "$listed") | head -5)"

tar -C "$work" -xzf "$tarball"
[ -d "$work/$folder" ] || fail "no folder $folder in the tarball"
[ ! -e "$work/$folder/.git" ] || fail "the tarball holds .git"
echo "unpacked into $work/$folder; make ${targets[*]}"
# GIT_CEILING_DIRECTORIES: git in there must not find a clone above the temporary folder.
(cd "$work/$folder" && GIT_CEILING_DIRECTORIES="$work" make --no-print-directory "${targets[@]}" JOBS="${JOBS:-4}") ||
    fail "make ${targets[*]} in the unpacked tarball"
finish "dist test"
