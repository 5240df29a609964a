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
# The exit statuses a guide's table gives ("| 0 | meaning |" rows), the first table after the
# line that matches marker, as an EXIT STATUS section; the guide's `code` in bold.
statuses() { # statuses <guide> <marker>
  local rows
  rows=$(awk -v marker="$2" '
    !seen && $0 ~ marker { seen = 1; next }
    seen && /^\| *[0-9]+ *\|/ { print; table = 1; next }
    seen && table && !/^\|/ { exit }' "$FRAXO_ROOT/$1")
  [ -n "$rows" ] || { echo "$1 holds no table of exit statuses after \"$2\"" >&2; exit 1; }
  printf '.SH EXIT STATUS\n'
  while IFS= read -r row; do
    local status meaning
    status=$(echo "$row" | awk -F'|' '{ gsub(/ /, "", $2); print $2 }')
    meaning=$(echo "$row" | sed 's/^|[^|]*| *//; s/ *| *$//')
    printf '.TP\n.B %s\n%s\n' "$status" "$(echo "$meaning" | roff | sed 's/`\([^`]*\)`/\\fB\1\\fR/g')"
  done <<<"$rows"
}
# page <file> <program> <one-line summary> <synopsis>; the sections after DESCRIPTION on stdin.
# The synopsis holds one form of the command a line.
page() {
  local file=$1 program=$2 summary=$3 synopsis=$4 help form first=1
  help=$(usage "$bin/$program" --help) || { echo "$program --help failed: $help" >&2; exit 1; }
  [ -n "$help" ] || { echo "$program printed no usage text" >&2; exit 1; }
  {
    printf '.TH %s 1 "" "Fraxo %s" "User Commands"\n' "$(echo "$program" | tr 'a-z' 'A-Z' | roff)" "$version"
    printf '.SH NAME\n%s \\- %s\n' "$(echo "$program" | roff)" "$summary"
    printf '.SH SYNOPSIS\n'
    while IFS= read -r form; do
      [ $first -eq 1 ] || printf '.br\n'
      first=0
      printf '.B %s\n%s\n' "$(echo "$program" | roff)" "$(echo "$form" | roff)"
    done <<<"$synopsis"
    printf '.SH DESCRIPTION\nThe program'"'"'s usage text (\\fB%s \\-\\-help\\fR):\n.PP\n.nf\n' "$(echo "$program" | roff)"
    echo "$help" | roff
    printf '.fi\n'
    cat
  } >"$out/$file"
}

{ statuses docs/console.md '^## Exit statuses'; cat <<'EOF'; } |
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
.PP
Open MPI's \fBmpirun\fR refuses to run as root ("mpirun has detected an attempt to run as
root.", status 1): run it as another user, or where only root is there (a container) add
\fB\-\-allow\-run\-as\-root\fR, or set \fBOMPI_ALLOW_RUN_AS_ROOT=1\fR and
\fBOMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1\fR.
.SH SEE ALSO
.BR fraxo300 (1),
.BR morvane_cons (1).
The console guide /usr/share/doc/fraxo/docs/console.md, the quick start
/usr/share/doc/fraxo/docs/quick-start.md and the examples in /usr/share/fraxo/examples.
EOF
  page fraxo_cons_3.0.1 fraxo_cons_3.0 "run a hydraulic-fracturing dataset without the window" \
    "-in dataset.xml [-procs n] [-hist n] [-doms x y z] [-acc [n|d|i]] [-epsilon m] [-test file] [-compare file reference tolerance] [-modelcheck name]
-h"

{ statuses docs/module-host.md 'prints its usage and exit statuses'; cat <<'EOF'; } |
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
  page morvane_cons.1 morvane_cons "run command files through the framework module's engine" "[file]
-h | --help"

page fraxo300.1 fraxo300 "set up, run and watch hydraulic-fracturing models in a window" "[--] [file]
-h | --help" <<'EOF'
.SH EXIT STATUS
.TP
.B 0
the window was closed, or the usage was printed (\fB\-h\fR, \fB\-\-help\fR)
.TP
.B 1
there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is set, and no
\fB\-platform\fR is given)
.TP
.B 2
an unknown option or more than one file: the usage goes to the standard error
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
