#!/usr/bin/env bash
# Runs the sample simulation of the README: the radial fracture example, with the console
# program, on a fresh copy of its dataset under build/sample-run/.  Extra arguments go to the
# console program (for example -procs 4).
set -uo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

program="$FRAXO_BUILD_DIR/bin/fraxo_cons_3.0"
example="$FRAXO_ROOT/examples/radial-point-injection"
run_dir="$FRAXO_BUILD_DIR/sample-run"

if [ ! -x "$program" ]; then
  echo "The console program is not built: run scripts/build.sh first." >&2
  exit 2
fi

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
