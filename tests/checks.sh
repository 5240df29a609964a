# Sourced by the project's shell tests (tests/docs, tests/package) with the test's arguments:
# the build folder from the first argument as $build, the source root as $root, a scratch
# folder removed on exit as $scratch, and fail/finish to count failed checks and end with the
# test's status.
set -uo pipefail
build=$(cd "${1:?usage: $(basename "$0") <build folder>}" && pwd)
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
failures=0
# Reports one failed check; the test goes on with the others.
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}
# Ends the test: status 1 after any failed check, else 0 with the message given.
finish() {
  if [ $failures -gt 0 ]; then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
  exit 0
}
