#!/usr/bin/env bash
# Runs one libFuzzer target of the fuzz build (FRAXO_FUZZ) on a scratch copy of its corpus.
#   scripts/fuzz.sh <dataset|modelstate|dxf|merge|fracman|gridfile|cmdline|cmdfile|modulestate|skev> [seconds] [extra libFuzzer options...]
# New inputs go to $FRAXO_FUZZ_WORK/<target>/corpus, crashes, hangs and out-of-memory inputs
# to $FRAXO_FUZZ_WORK/<target>/; the run goes on after each of them (fork mode, one process).
# The committed corpus under tests/fuzz/<target> is read, never written.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

target=${1:?usage: scripts/fuzz.sh <dataset|modelstate|dxf|merge|fracman|gridfile|cmdline|cmdfile|modulestate|skev> [seconds] [options...]}
seconds=${2:-1800}
shift $(( $# >= 2 ? 2 : 1 ))
build=${FRAXO_FUZZ_BUILD_DIR:-$FRAXO_ROOT/build-fuzz}
work=${FRAXO_FUZZ_WORK:-$FRAXO_ROOT/fuzz-work}
program=$build/bin/fuzz_$target
[ -x "$program" ] || { echo "No $program: build the fuzz targets first (see the README)." >&2; exit 2; }

case $target in
  dxf) dict=dxf.dict; maxlen=16384 ;;
  fracman) dict=""; maxlen=16384 ;;
  gridfile) dict=gridfile.dict; maxlen=16384 ;;
  modelstate) dict=""; maxlen=262144 ;;
  cmdline|cmdfile) dict=""; maxlen=4096 ;;
  modulestate) dict=""; maxlen=8192 ;;
  skev) dict=""; maxlen=4096 ;;
  *) dict=xml.dict; maxlen=65536 ;;
esac
mkdir -p "$work/$target/corpus"
# Undefined behaviour is reported with the stack that led to it.
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# Leaks are reported except the MPI runtime's own start-up allocations, whose stacks are only
# complete with the slow unwinder.
export LSAN_OPTIONS="suppressions=$FRAXO_ROOT/tests/fuzz/lsan.supp:fast_unwind_on_malloc=0${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
options=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
         -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$maxlen"
         -artifact_prefix="$work/$target/")
[ -n "$dict" ] && options+=(-dict="$FRAXO_ROOT/tests/fuzz/$dict")
cd "$work/$target"
exec "$program" "${options[@]}" "$@" "$work/$target/corpus" "$FRAXO_ROOT/tests/fuzz/$target"
