#!/usr/bin/env bash
# Writes the source tarball of the release with git archive:
#   scripts/dist.sh [OUT_DIR]     (default: dist)
# The tarball is OUT_DIR/tarnwick-VERSION.tar.gz with one folder tarnwick-VERSION/. It is cut
# from the tag vVERSION (VERSION from CMakeLists.txt) when that tag exists, else from HEAD (the
# script says so: a tarball of untagged work is for trying only). DIST_REF=REF takes another
# commit. The tarball builds and passes make test without git.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-dist}"
. scripts/release-info.sh
[ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ] ||
    { echo "dist: needs the git history (run it in a clone)" >&2; exit 1; }

tag="v$release_version"
ref="${DIST_REF:-}"
if [ -z "$ref" ]; then
    if git rev-parse -q --verify "refs/tags/$tag" >/dev/null; then
        ref=$tag
    else
        ref=HEAD
        echo "dist: no tag $tag: the tarball is of HEAD ($(git rev-parse --short HEAD))" >&2
    fi
fi
# The version inside the tarball is that of the commit archived.
version=$(git show "$ref:CMakeLists.txt" | sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p')
[ "$version" = "$release_version" ] || [ -n "${DIST_REF:-}" ] ||
    { echo "dist: $ref holds version $version, the work tree $release_version" >&2; exit 1; }
mkdir -p "$out"
tarball="$out/tarnwick-$version.tar.gz"
git archive --format=tar --prefix="tarnwick-$version/" "$ref" | gzip -9n >"$tarball"
echo "$tarball"
