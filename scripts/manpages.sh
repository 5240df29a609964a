#!/usr/bin/env bash
# Writes the manual pages of the three programs into a folder (docs/man by default): each page
# holds the program's own usage text (its --help) and the sections written here, which say
# where the guides and examples are.  The docs check compares the committed pages with what
# this script makes from the built programs.
#
#   scripts/manpages.sh [folder]          # after scripts/build.sh
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
out=${1:-$FRAXO_ROOT/docs/man}
# Absolute: the programs run from a scratch folder.
bin=$(cd "$FRAXO_BUILD_DIR/bin" && pwd)
mkdir -p "$out"
version=$(sed -n 's/^project(fraxo VERSION \([0-9.]*\).*/\1/p' "$FRAXO_ROOT/CMakeLists.txt")

# A text as roff: backslashes and minus signs escaped, a line that would start a request
# (a leading dot or apostrophe) guarded.
roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\([.']\)/\\\\\&\1/"; }
# The usage text a program prints for --help, without the user's settings or test plug-ins.
# A program that cannot run or refuses --help fails the script.
usage() {
  local home status=0
  home=$(mktemp -d)
  (cd "$home" && env -u FRAXO_TEST_PLUGINS HOME="$home" XDG_CONFIG_HOME="$home/config" QT_QPA_PLATFORM=offscreen \
    "$@" 2>&1) || status=$?
  rm -rf "$home"
  return $status
}
# page <file> <program> <one-line summary> <synopsis>; the sections after DESCRIPTION on stdin.
page() {
  local file=$1 program=$2 summary=$3 synopsis=$4 help
  help=$(usage "$bin/$program" --help) || { echo "$program --help failed: $help" >&2; exit 1; }
  [ -n "$help" ] || { echo "$program printed no usage text" >&2; exit 1; }
  {
    printf '.TH %s 1 "" "Fraxo %s" "User Commands"\n' "$(echo "$program" | tr 'a-z' 'A-Z' | roff)" "$version"
    printf '.SH NAME\n%s \\- %s\n' "$(echo "$program" | roff)" "$summary"
    printf '.SH SYNOPSIS\n.B %s\n%s\n' "$(echo "$program" | roff)" "$(echo "$synopsis" | roff)"
    printf '.SH DESCRIPTION\nThe program'"'"'s usage text (\\fB%s \\-\\-help\\fR):\n.PP\n.nf\n' "$(echo "$program" | roff)"
    echo "$help" | roff
    printf '.fi\n'
    cat
  } >"$out/$file"
}

page fraxo_cons_3.0.1 fraxo_cons_3.0 "run a hydraulic-fracturing dataset without the window" \
  "-in dataset.xml [-procs n] [-hist n] [-doms x y z] [-acc [n|d|i]] [-epsilon m] [-test file] [-compare file reference tolerance] [-modelcheck name]" <<'EOF'
.SH FILES
Beside the dataset \fIname\fR.xml:
.TP
.IR name _results.xml
the dataset as it stands after the run
.TP
.IR name _results.sav
the model state at the end of the run, which the desktop program opens with the results
dataset
.TP
.I post_process/
the post-processing files the dataset asks for (microcrack listings, grids)
.SH EXAMPLES
Run the radial example on a copy, with 2 worker threads:
.PP
.nf
mkdir \-p ~/radial
cp /usr/share/fraxo/examples/radial\-point\-injection/radial.xml ~/radial/
fraxo_cons_3.0 \-in ~/radial/radial.xml \-procs 2 \-hist 100
.fi
.PP
The same over two MPI processes:
.PP
.nf
mpirun \-np 2 fraxo_cons_3.0 \-in ~/radial/radial.xml \-procs 1 \-hist 100
.fi
.SH SEE ALSO
.BR fraxo300 (1),
.BR morvane_cons (1).
The console guide /usr/share/doc/fraxo/docs/console.md, the quick start
/usr/share/doc/fraxo/docs/quick-start.md and the examples in /usr/share/fraxo/examples.
EOF

page morvane_cons.1 morvane_cons "run command files through the framework module's engine" "[file]" <<'EOF'
.SH FILES
.TP
.I morvane.log
the transcript, in the working folder, while \fBset log on\fR is in force
.TP
.I /usr/lib/fraxo/plugins/commands/, /usr/lib/fraxo/plugins/cmodels/
the command and contact-model plug-ins a site adds; the package ships none
.SH EXAMPLES
.nf
cp \-r /usr/share/fraxo/examples/module\-host ~/module\-host
cd ~/module\-host && morvane_cons collision.dat
.fi
.PP
Typed input: \fBmorvane_cons\fR alone reads commands from standard input; "help" or "?" at any
place of a line lists what may come there.
.SH SEE ALSO
.BR fraxo_cons_3.0 (1),
.BR fraxo300 (1).
The module host guide /usr/share/doc/fraxo/docs/module\-host.md and its command reference
/usr/share/doc/fraxo/docs/module\-commands.md.
EOF

page fraxo300.1 fraxo300 "set up, run and watch hydraulic-fracturing models in a window" "[--] [file]" <<'EOF'
.SH FILES
.TP
.IR name .xml
a dataset: the model's rock, boreholes, pumping schedule and run settings
.TP
.IR name .prj
the plot pages of a dataset, beside it
.SH SEE ALSO
.BR fraxo_cons_3.0 (1),
.BR morvane_cons (1).
The desktop guide /usr/share/doc/fraxo/docs/desktop.md and the quick start
/usr/share/doc/fraxo/docs/quick-start.md.
EOF
