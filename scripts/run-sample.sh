#!/usr/bin/env bash
# Runs the sample simulation of the README: the radial fracture example, with the console
# program, on a fresh copy of its dataset under build/sample-run/.  It first builds what the
# run needs and nothing else: the console program and its libraries (configuring build/ as
# scripts/build.sh does when it is not configured yet; a built tree is only brought up to
# date).  Extra arguments go to the console program (for example -procs 4).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

program="$FRAXO_BUILD_DIR/bin/fraxo_cons_3.0"
example="$FRAXO_ROOT/examples/radial-point-injection"
run_dir="$FRAXO_BUILD_DIR/sample-run"

if [ ! -f "$FRAXO_BUILD_DIR/CMakeCache.txt" ]; then
  cmake -S "$FRAXO_ROOT" -B "$FRAXO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release || {
    echo "The build folder $FRAXO_BUILD_DIR could not be configured (see above)." >&2
    exit 2
  }
fi
cmake --build "$FRAXO_BUILD_DIR" --parallel "${FRAXO_JOBS:-$(nproc)}" --target fraxo_cons || {
  echo "The console program could not be built (see above)." >&2
  exit 2
}

# A fresh copy each time: results of an earlier run never mix with this one.
rm -rf "$run_dir"
mkdir -p "$run_dir"
cp "$example/radial.xml" "$run_dir/"

echo "Running $example/radial.xml in $run_dir"
"$program" -in "$run_dir/radial.xml" -procs 2 -hist 100 "$@"
status=$?

echo
if [ "$status" -eq 0 ]; then
  echo "Results are in $run_dir:"
  ls -l "$run_dir" "$run_dir/post_process"
  listing=$(ls "$run_dir"/post_process/*_mc.csv 2>/dev/null | head -n 1)
  if [ -n "$listing" ]; then
    echo "$(($(wc -l < "$listing") - 1)) microcracks are listed in $listing."
  fi
  echo "radial_results.xml is the dataset after the run; radial_results.sav holds the model state."
else
  echo "The run ended with status $status (see the messages above); files are in $run_dir." >&2
fi
exit "$status"
