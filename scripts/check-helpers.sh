# Sourced by the release checks: a temporary folder removed at exit, and the failure count.
#   $work              the temporary folder
#   fail MESSAGE       reports a failure and goes on
#   expect_eq WHAT GOT EXPECTED
#   finish NAME        prints "NAME passed" when nothing failed; exits 1 otherwise
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
expect_eq() { [ "$2" = "$3" ] || fail "$1: expected [$3], got [$2]"; }
finish()
{
    [ "$failures" -eq 0 ] && echo "$1 passed"
    exit $((failures > 0))
}
