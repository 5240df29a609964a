#!/usr/bin/env bash
# Runs every test of a built tree: unit tests, then MPI tests (under mpirun with
# several processes), then the cluster tests (on a single-node Grid Engine cell, only where
# one is asked for: CI=true or FRAXO_TEST_CLUSTER=1), then GUI tests (under a private X
# server), then the slow tests, then the package test (the Debian package made from this tree,
# unpacked into a scratch root, its programs run from there).
# Ends with one line "Total: N passed, M failed" and a non-zero status on any failure; tests
# that did not run (the cluster tests without a cell) are counted on a line of their own.
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ ! -f "$FRAXO_BUILD_DIR/CTestTestfile.cmake" ]; then
  echo "No build found in $FRAXO_BUILD_DIR: run scripts/build.sh first." >&2
  exit 2
fi

fraxo_check_space "${TMPDIR:-/tmp}" 2000 "the test run (its run folders and the package)"

cores=$(nproc)
passed=0
failed=0
skipped=0
status=0

run_label() {
  local label=$1 jobs=$2
  local log
  log=$(mktemp)
  echo "=== $label tests ==="
  (cd "$FRAXO_BUILD_DIR" && ctest -L "^${label}\$" -j "$jobs" --output-on-failure --no-tests=ignore) 2>&1 | tee "$log"
  local rc=${PIPESTATUS[0]}
  local summary
  summary=$(grep -E 'tests passed, [0-9]+ tests failed out of [0-9]+' "$log" | tail -n 1)
  if [ -n "$summary" ]; then
    local total fails
    total=$(echo "$summary" | sed -E 's/.*out of ([0-9]+).*/\1/')
    fails=$(echo "$summary" | sed -E 's/.* ([0-9]+) tests failed.*/\1/')
    # A test that reported itself skipped is neither passed nor failed.
    local skips
    skips=$(grep -c '(Skipped)$' "$log" || true)
    passed=$((passed + total - fails - skips))
    failed=$((failed + fails))
    skipped=$((skipped + skips))
  fi
  if [ "$rc" -ne 0 ]; then
    status=1
    # A test program that did not start at all is still a failure.
    [ -z "$summary" ] && failed=$((failed + 1))
  fi
  rm -f "$log"
}

run_label unit "$cores"
run_label mpi $(( cores > 3 ? cores / 2 : 1 ))
# The cell is set up (or found running) first; when it was asked for and cannot be set up,
# that is a failure with the script's reason, and the cluster tests then fail as well.
if [ "${CI:-}" = "true" ] || [ "${FRAXO_TEST_CLUSTER:-}" = "1" ]; then
  echo "=== cluster cell ==="
  if ! "$FRAXO_ROOT/scripts/gridengine-cell.sh"; then
    echo "The Grid Engine cell for the cluster tests could not be set up (see above)."
    failed=$((failed + 1))
    status=1
  fi
fi
run_label cluster 1
if [ "${CI:-}" != "true" ] && [ "${FRAXO_TEST_CLUSTER:-}" != "1" ]; then
  echo "(cluster tests skipped: set FRAXO_TEST_CLUSTER=1 to run them on a Grid Engine cell that"
  echo " scripts/gridengine-cell.sh sets up on this machine, as root)"
fi
# GUI programs draw in software on every core they are given: no more than four at once.
run_label gui $(( cores > 4 ? 4 : cores ))
run_label slow "$cores"
run_label package 1

echo
echo "Total: $passed passed, $failed failed"
[ "$skipped" -gt 0 ] && echo "Skipped: $skipped (see above why)"
exit $status
