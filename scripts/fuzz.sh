#!/usr/bin/env bash
# Runs one libFuzzer target of the fuzz build (FRAXO_FUZZ) on a scratch copy of its corpus.
#   scripts/fuzz.sh <target> [seconds] [extra libFuzzer options...]
# Targets: dataset modelstate dxf merge fracman gridfile cmdline cmdfile modulestate skev tablefile
#   storestate skevcalls rangephrase geometrystate contactstate moduledxf geometrylist
#   geometrytext geometrybinary stlfile modulecommands depletion historytest textcompare,
# and of the desktop program pagestate project layout dfnxml jointtable msevents.
# New inputs go to $FRAXO_FUZZ_WORK/<target>/corpus, crashes, hangs and out-of-memory inputs
# to $FRAXO_FUZZ_WORK/<target>/; the run goes on after each of them (fork mode, one process).
# The committed corpus under tests/fuzz/<target> is read, never written.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

target=${1:?usage: scripts/fuzz.sh <target> [seconds] [options...]}
seconds=${2:-1800}
shift $(( $# >= 2 ? 2 : 1 ))
build=${FRAXO_FUZZ_BUILD_DIR:-$FRAXO_ROOT/build-fuzz}
work=${FRAXO_FUZZ_WORK:-$FRAXO_ROOT/fuzz-work}
program=$build/bin/fuzz_$target
[ -x "$program" ] || { echo "No $program: build the fuzz targets first (see docs/developers.md, Fuzzing the readers)." >&2; exit 2; }

case $target in
  dxf) dict=dxf.dict; maxlen=16384 ;;
  moduledxf) dict=moduledxf.dict; maxlen=16384 ;;
  fracman) dict=""; maxlen=16384 ;;
  gridfile) dict=gridfile.dict; maxlen=16384 ;;
  modelstate) dict=""; maxlen=262144 ;;
  cmdline|cmdfile) dict=""; maxlen=4096 ;;
  modulestate|storestate|skevcalls|geometrystate|contactstate|geometrylist) dict=""; maxlen=8192 ;;
  tablefile) dict=""; maxlen=16384 ;;
  historytest|textcompare) dict=""; maxlen=4096 ;;
  geometrytext|geometrybinary|stlfile) dict=""; maxlen=8192 ;;
  pagestate|project|layout) dict=""; maxlen=65536 ;;
  jointtable|msevents) dict=""; maxlen=16384 ;;
  skev|rangephrase) dict=""; maxlen=4096 ;;
  modulecommands) dict=modulecommands.dict; maxlen=2048 ;;
  depletion) dict=depletion.dict; maxlen=8192 ;;
  *) dict=xml.dict; maxlen=65536 ;;
esac
mkdir -p "$work/$target/corpus"
# Undefined behaviour is reported with the stack that led to it.
export UBSAN_OPTIONS="print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
# A malloc that the system refuses gives null, as it does outside the fuzz build, where the
# readers turn it into an error (the stream readers of the Qt containers, for one, reserve what
# a damaged count asks and stop at the end of the input).  The memory a run takes is bounded by
# what it uses (-rss_limit_mb), not by the size of a block it merely reserves; a refused
# operator new is still reported.
export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
# Leaks are reported except those of lsan.supp: what the MPI runtime's threads and the font
# configuration keep until the process ends (the targets tell the leak checker to ignore what
# MPI_Init itself allocates).  The fast unwinder stays: the slow one deadlocks in the software
# OpenGL driver's code generator, which the window targets run.  The sanitizers split their
# options at blanks and colons: the file's path is quoted for a tree whose path holds them.
export LSAN_OPTIONS="suppressions='$FRAXO_ROOT/tests/fuzz/lsan.supp'${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
options=(-fork=1 -ignore_crashes=1 -ignore_timeouts=1 -ignore_ooms=1
         -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=1048576
         -max_len="$maxlen"
         -artifact_prefix="$work/$target/")
[ -n "$dict" ] && options+=(-dict="$FRAXO_ROOT/tests/fuzz/$dict")
cd "$work/$target"
# The targets that read into the main window need an X display for its OpenGL plot pages.
launcher=()
case $target in
  pagestate|project|layout)
    [ -z "${DISPLAY:-}" ] && launcher=(xvfb-run -a -s "-screen 0 1600x1000x24 -noreset") ;;
esac
exec "${launcher[@]}" "$program" "${options[@]}" "$@" "$work/$target/corpus" "$FRAXO_ROOT/tests/fuzz/$target"
