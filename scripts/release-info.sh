# Sourced by the release scripts (package, Windows zip, source tarball): the names they share.
#   release_version   the project's version, from CMakeLists.txt (e.g. 1.1)
#   debian_revision   the Debian package's revision of that version
#   maintainer        the package's maintainer field
#   release_epoch     the time stamp of the files made: SOURCE_DATE_EPOCH when set, else the
#                     time of the current commit, else (in a source tarball) that of CHANGELOG.md
release_version=$(sed -n 's/^project(tarnwick VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
[ -n "$release_version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }
debian_revision=1
maintainer="Tarnwick developers <tarnwick@example.org>"
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
    release_epoch=$SOURCE_DATE_EPOCH
elif [ "$(git rev-parse --show-toplevel 2>/dev/null)" = "$(pwd -P)" ]; then
    release_epoch=$(git log -1 --format=%ct)
else
    release_epoch=$(stat -c %Y CHANGELOG.md)
fi
