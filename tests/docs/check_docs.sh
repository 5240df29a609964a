#!/usr/bin/env bash
# The guides (README.md and docs/) against the programs they describe, read from the programs
# themselves and from the source tree:
#   - the module command reference and the architecture chart are what their scripts make now;
#   - every option given to fraxo_cons_3.0 in a guide is one its usage text (-h) lists;
#   - every command line in a guide's ```morvane block starts with words the host's help
#     lists at those places;
#   - every file or folder a guide names in backticks, and every file it links or shows,
#     exists (below the source root, or for build/..., in the build folder).
# The menu entries the guides name are checked against the desktop program's menus by the GUI
# test Guides.EveryMenuPathTheyNameIsInTheWindowsMenus.
#
#   tests/docs/check_docs.sh <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh" "$@"
guides=("$root/README.md")
while IFS= read -r f; do guides+=("$f"); done < <(find "$root/docs" -name '*.md' | sort)
rel() { echo "${1#$root/}"; }

# Generated parts.
if FRAXO_BUILD_DIR="$build" "$root/scripts/module-reference.sh" "$scratch/reference.md"; then
  diff -u "$root/docs/module-commands.md" "$scratch/reference.md" >"$scratch/reference.diff" ||
    fail "docs/module-commands.md differs from what the host says (run scripts/module-reference.sh):
$(head -n 40 "$scratch/reference.diff")"
else
  fail "scripts/module-reference.sh failed"
fi
if "$root/scripts/architecture.sh" "$scratch/chart.md"; then
  awk '/<!-- targets:begin -->/ { on = 1; next } /<!-- targets:end -->/ { on = 0 } on' "$root/docs/developers.md" \
    >"$scratch/chart-now.md"
  diff -u "$scratch/chart-now.md" "$scratch/chart.md" >"$scratch/chart.diff" ||
    fail "the architecture chart of docs/developers.md differs from the targets (run scripts/architecture.sh):
$(head -n 40 "$scratch/chart.diff")"
else
  fail "scripts/architecture.sh failed"
fi

# Options of the console program: those its usage text lists.
options=$(env -u FRAXO_TEST_PLUGINS "$build/bin/fraxo_cons_3.0" -h 2>&1 | sed -n 's/^  \(-[a-z]*\).*/\1/p' | sort -u)
[ -n "$options" ] || fail "fraxo_cons_3.0 -h lists no options"
for guide in "${guides[@]}"; do
  # Every option after the program's name on a line, and in docs/console.md every option written
  # alone in backticks.
  {
    grep -o 'fraxo_cons_3\.0\( [^`|]*\)\?' "$guide" | sed 's/^fraxo_cons_3\.0//' | grep -o '\(^\| \)-[a-z][a-z]*' | tr -d ' '
    if [ "$(rel "$guide")" = "docs/console.md" ]; then grep -o '`-[a-z][a-z]*' "$guide" | tr -d '`'; fi
  } | sort -u | while read -r option; do
    grep -qx -- "$option" <<<"$options" || echo "$(rel "$guide"): fraxo_cons_3.0 has no option $option"
  done
done >"$scratch/options"
[ -s "$scratch/options" ] && fail "$(cat "$scratch/options")"

# Command lines of the module host: the words of a line, up to the first place that takes a
# value, are keywords the help lists there.
helpwords() { # the keywords the host lists after the words $1 (empty for the line's start)
  printf '%s ?\n' "$1" | (cd "$scratch" && env -u FRAXO_TEST_PLUGINS HOME="$scratch" XDG_CONFIG_HOME="$scratch/config" \
    "$build/bin/morvane_cons" 2>&1) | awk '
      /^Expected tokens:$/ { expecting = 1; next }
      expecting && /^     Keywords: / { keys = 1; sub(/^     Keywords: /, ""); words(); next }
      expecting && keys && /^               [^ ]/ { words(); next }
      expecting && /^     [^ ]/ { keys = 0; print "(value)"; next }
      function words(   n, i, w) { n = split($0, w, " "); for (i = 1; i <= n; i++) print tolower(w[i]) }'
}
for guide in "${guides[@]}"; do
  # The lines of a Skev function's body (indented, up to its "end") are script, not commands.
  awk '/^```morvane/ { on = 1; next } /^```/ { on = 0 } on && !/^[ \t]/ && $0 != "end"' "$guide" |
    sed 's/;.*//' | awk 'NF' | while read -r line; do
    prefix=""
    for word in $line; do
      # An optional part, a placeholder ([...], <...>) or a call for help ends the check of the
      # line; "a|b" names alternatives, each of which must be a keyword there.
      case "$word" in '['*|'<'*|'('*|'?'|help) break ;; esac
      allowed=$(helpwords "$prefix")
      # A place that also takes a value, or takes no keyword, ends the check of this line.
      if grep -qx "(value)" <<<"$allowed" || [ -z "$allowed" ]; then break; fi
      lower=$(echo "$word" | tr 'A-Z' 'a-z' | tr -d '[]')
      for alternative in ${lower//|/ }; do
        grep -qx -- "$alternative" <<<"$allowed" ||
          echo "$(rel "$guide"): \"$line\": the host takes no \"$alternative\" after \"${prefix:-the start of the line}\""
      done
      # After alternatives the words that follow depend on which one: the check ends there.
      case "$word" in *'|'*) break ;; esac
      prefix="${prefix:+$prefix }$lower"
    done
  done
done >"$scratch/commands"
[ -s "$scratch/commands" ] && fail "$(cat "$scratch/commands")"

# Files and folders the guides name.
folders='scripts|examples|docs|tools|app|module|kernel|solver|platform|resources|tests|bench|cmake'
for guide in "${guides[@]}"; do
  dir=$(dirname "$guide")
  grep -o '`[^` ]*`' "$guide" | tr -d '`' | sed 's/[.,;:]$//' | sort -u | while read -r name; do
    case "$name" in *'<'*|*'{'*|*'%'*|*'...'*) continue ;; esac
    if [[ "$name" =~ ^($folders)/ ]]; then
      compgen -G "$root/$name" >/dev/null || echo "$(rel "$guide"): no file $name"
    elif [[ "$name" =~ ^build/bin/[A-Za-z0-9_.]+$ ]]; then
      [ -e "$build/${name#build/}" ] || echo "$(rel "$guide"): the build makes no $name"
    fi
  done
  # Links and pictures to files of the tree, relative to the guide.
  grep -o '](\([^)#:]*\))' "$guide" | sed 's/^](//; s/)$//' | sort -u | while read -r link; do
    [ -n "$link" ] || continue
    [ -e "$dir/$link" ] || echo "$(rel "$guide"): links to a missing $link"
  done
done >"$scratch/files"
[ -s "$scratch/files" ] && fail "$(cat "$scratch/files")"

finish "The guides name only what the programs and the tree have."
