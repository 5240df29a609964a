#!/usr/bin/env bash
# Writes PNG images of the desktop program into build/screenshots/, and refreshes the pictures
# the guides show in docs/images/ from them: the main window with the
# radial example opened, running and after its run, a new user's first start and the start
# after it, each dialog built so far, the Base plot
# page with a plot item and its legend (docked, floating, and with a scale box), the page cut by a
# wedge and the control panel beside it, the options dialog with each of its pages open, and
# the unbreakable springs on a small dataset of the kernel's tests that has them, a history chart
# beside, below and apart from the model, the pages after Reset model, the set-up page after a
# wheel turn, the stage example opened after radial's project and radial's reopened, the
# temperature item on a model built without thermal, a cluster's history on the stage example's
# sketch, the sub-lattice stress contours alone and over the sketch, a legend of many items in
# columns, the step counts of a run continued to its end, the window after Layout > Restore,
# a first start on a 1280 x 720 screen and on a 1920 x 1080 screen at double scale, and Help >
# Desktop guide in an install of the build (into a scratch prefix).  Runs under a
# private X server; every image is checked to have its window's size and more than one colour.
# Build first: ninja -C build fraxo300_screenshots
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out="$FRAXO_BUILD_DIR/screenshots"
program="$FRAXO_BUILD_DIR/bin/fraxo300_screenshots"
if [ ! -x "$program" ]; then
  echo "No $program: build the target fraxo300_screenshots first." >&2
  exit 2
fi
mkdir -p "$out"
# -noreset: the server stays up when its last client leaves; a server that resets refuses the
# clients that connect meanwhile (a program that a shot starts, or the next shot's program).
xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$program" "$out"
# A new user's first start and the start after it, each a run of its own on one settings store.
sessions_program="$FRAXO_BUILD_DIR/bin/fraxo300_secondstart_tests"
if [ -x "$sessions_program" ]; then
  FRAXO_SCREENSHOTS_DIR="$out" xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$sessions_program"
fi
# A new user's first start on a laptop's 1280 x 720 screen and on a 1920 x 1080 screen at double
# scale: the window, its Control Panel and the Base page with its legend, on each screen.
screenfit_program="$FRAXO_BUILD_DIR/bin/fraxo300_screenfit_tests"
if [ -x "$screenfit_program" ]; then
  FRAXO_SCREENSHOTS_DIR="$out" xvfb-run -a -s "-screen 0 1280x720x24 -noreset" "$screenfit_program"
  FRAXO_SCREENSHOTS_DIR="$out" QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" "$screenfit_program"
fi
# The console page, a listing page beside it and the console's option tabs, fed with text.
console_program="$FRAXO_BUILD_DIR/bin/fraxo300_console_screenshots"
if [ -x "$console_program" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$console_program" "$out"
fi
# A framework window running the host's engine, with its console page after a called file
# and its File menu open.
engine_program="$FRAXO_BUILD_DIR/bin/fraxo300_engine_screenshots"
if [ -x "$engine_program" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$engine_program" "$out"
fi
# The set-up editors on a small model of their own, in metric and oil-field units.
setup_program="$FRAXO_BUILD_DIR/bin/fraxo300_setup_screenshots"
if [ -x "$setup_program" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$setup_program" "$out"
fi
# The parametric study editors on the small cube with a study of its own.
study_program="$FRAXO_BUILD_DIR/bin/fraxo300_study_screenshots"
if [ -x "$study_program" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$study_program" "$out"
fi
# The rock-mass editors on a small model of their own, in metric and oil-field units.
rockmass_program="$FRAXO_BUILD_DIR/bin/fraxo300_rockmass_screenshots"
if [ -x "$rockmass_program" ]; then
  xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$rockmass_program" "$out"
fi
# The pictures the guides show (docs/images/<name>.png) are the screenshots of the same names:
# refreshed from this run, so that the guides show the program as it is.
status=0
while IFS= read -r name; do
  picture="$out/${name#images/}"
  if [ -f "$picture" ]; then
    cp "$picture" "$FRAXO_ROOT/docs/$name"
  else
    echo "The guides show ${name#images/}, which no screenshot program wrote." >&2
    status=1
  fi
done < <(grep -oh 'images/[A-Za-z0-9_.-]*\.png' "$FRAXO_ROOT"/README.md "$FRAXO_ROOT"/docs/*.md | sort -u)
exit $status
