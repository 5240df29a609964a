#!/usr/bin/env bash
# Writes the module host's command reference (docs/module-commands.md) from what the program
# itself holds: the words that its help lists at each place of a command line, asked of a plain
# run of the built host (morvane_cons, with only what the product ships) three words deep, and
# the module's grammar documents (module/src/command/doc/cmd_*.txt).  The docs check runs it
# again and fails when the committed reference differs, so the reference follows the program.
#
#   scripts/module-reference.sh                 # rewrites docs/module-commands.md
#   scripts/module-reference.sh <file>          # writes the reference to <file> instead
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
host="$FRAXO_BUILD_DIR/bin/morvane_cons"
target="${1:-$FRAXO_ROOT/docs/module-commands.md}"
# The start of the line, then up to three words.
depth=4
if [ ! -x "$host" ]; then
  echo "No $host: run scripts/build.sh first." >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Asks the host for help after each prefix of the file $1 (one a line; an empty line for the
# command line's start) and prints one record a place: "prefix:keywords:values:answer" (fields
# apart by the unit separator, shown here as ":"),
# where keywords and values are lists joined by "|" and answer is the message the host gave
# instead of a list.
ask() {
  sed 's/$/ ?/' "$1" >"$work/input"
  (cd "$work" && env -u FRAXO_TEST_PLUGINS HOME="$work" XDG_CONFIG_HOME="$work/config" "$host" <"$work/input" 2>&1 || true) |
    awk -v OFS=$'\x1f' '
      function flush() { if (started) print prefix, keywords, values, answer }
      /^Morvane> / {
        flush(); started = 1
        prefix = substr($0, 10); sub(/ ?\?$/, "", prefix); sub(/^ +/, "", prefix)
        keywords = ""; values = ""; answer = ""; expecting = 0; inkeys = 0
        next
      }
      /^Expected tokens:$/ { expecting = 1; next }
      expecting && /^     Keywords: / {
        line = $0; sub(/^     Keywords: /, "", line); inkeys = 1
        n = split(line, w, " "); for (i = 1; i <= n; i++) keywords = keywords (keywords == "" ? "" : "|") w[i]
        next
      }
      expecting && inkeys && /^               [^ ]/ {
        n = split($0, w, " "); for (i = 1; i <= n; i++) keywords = keywords (keywords == "" ? "" : "|") w[i]
        next
      }
      expecting && /^     [^ ]/ {
        inkeys = 0; line = $0; sub(/^ +/, "", line)
        values = values (values == "" ? "" : "|") line
        next
      }
      /^While processing line / { next }
      # A message in place of a list; what a listing printed (indented columns) is not one.
      !expecting && started && answer == "" && $0 != "" && $0 !~ /^ / && $0 !~ /^-+( |$)/ { answer = $0 }
      END { flush() }'
}

: >"$work/places"
echo "" >"$work/level"
for ((d = 1; d <= depth; d++)); do
  ask "$work/level" >"$work/answers"
  cat "$work/answers" >>"$work/places"
  : >"$work/next"
  if [ $d -eq 1 ]; then commands=$(cut -d$'\x1f' -f2 "$work/answers"); fi
  if [ $d -lt $depth ]; then
    while IFS=$'\x1f' read -r prefix keywords values answer; do
      [ -n "$keywords" ] || continue
      # A place that takes a whole command line ("expect error ...") lists the commands again.
      if [ -n "$prefix" ] && [ "$keywords" = "$commands" ]; then continue; fi
      IFS='|' read -r -a words <<<"$keywords"
      # A long list is one of names (a contact model's properties), each followed alike: the
      # names are listed, the places after them are not asked about one by one.
      if [ -n "$prefix" ] && [ ${#words[@]} -gt 16 ]; then continue; fi
      for w in "${words[@]}"; do
        # "quit" would end the session that asks about the lines after it.
        if [ -z "$prefix" ] && [ "$w" = "quit" ]; then continue; fi
        echo "${prefix:+$prefix }$w" >>"$work/next"
      done
    done <"$work/answers"
  fi
  [ -s "$work/next" ] || break
  mv "$work/next" "$work/level"
done

# The words that may follow a file name: each place that takes one is asked again after a
# name ("<file>" below), and so is each keyword listed there.
file="<file>"
awk -F$'\x1f' '$3 ~ /filename/ { print $1 " " "'"$file"'" }' "$work/places" | LC_ALL=C sort >"$work/level"
ask "$work/level" >"$work/after"
: >"$work/next"
while IFS=$'\x1f' read -r prefix keywords values answer; do
  [ -n "$keywords" ] || continue
  IFS='|' read -r -a words <<<"$keywords"
  for w in "${words[@]}"; do echo "$prefix $w" >>"$work/next"; done
done <"$work/after"
[ -s "$work/next" ] && ask "$work/next" >>"$work/after"
# The help at a place after a file name, as "keywords|values" of the record of that prefix.
helpAt() { awk -F$'\x1f' -v p="$1" '$1 == p { print $2 }' "$work/after"; }
formats=$(helpAt "geometry import $file format")
importWords=$(helpAt "geometry import $file")
exportWords=$(helpAt "geometry export $file")
if [ -z "$formats" ] || [ -z "$importWords" ] || [ -z "$exportWords" ]; then
  echo "The host's help lists nothing after the file name of geometry import or export." >&2
  exit 1
fi
words() { echo "\`${1//|/\` \`}\`"; }

{
  echo "# Module host command reference"
  echo
  echo "What \`morvane_cons\` accepts, as the program itself says it: for every place of a command"
  echo "line, up to three words deep, what its help (\`?\` or \`help\` at that place) lists there,"
  echo "then the grammar documents the module library holds. Generated by"
  echo "\`scripts/module-reference.sh\` from a plain run of the built host; do not edit by hand (the"
  echo "docs check fails when this file and the program differ). How the language works and what the"
  echo "commands do: [the module host guide](module-host.md)."
  echo
  echo "Words are matched without regard to case. A value place names its type (\"String\","
  echo "\"integer >= than 0\", \"3D vector of floating point values\", \"filename (*.sav)\" and so on);"
  echo "where the host answers with a message instead of a list, the message is quoted. A file name's"
  echo "suffix in its type is the one a name without a suffix gets (\"filename (*.geom)\": \"tetra\" is"
  echo "read as \"tetra.geom\"); a name may have another, and the words that may follow a file name"
  echo "are listed under [After a file name](#after-a-file-name)."
  echo
  echo "## Commands"
  LC_ALL=C sort -t$'\x1f' -k1,1 "$work/places" | while IFS=$'\x1f' read -r prefix keywords values answer; do
    if [ -z "$prefix" ]; then continue; fi
    words=$(echo "$prefix" | wc -w)
    indent=$(printf '%*s' $(( (words - 1) * 2 )) '')
    if [ "$words" -eq 1 ]; then
      echo
      echo "### $prefix"
      echo
    fi
    line="$indent- \`$prefix\`"
    parts=()
    if [ -n "$values" ]; then parts+=("${values//|/; }"); fi
    if [ -n "$keywords" ]; then parts+=("keywords: \`${keywords//|/\` \`}\`"); fi
    if [[ "$answer" =~ ^Unused\ extra\ parameter\ [0-9]+\ \(\?\)\ found ]]; then
      parts+=("the line ends here")
    elif [ -n "$answer" ]; then
      parts+=("answers \"$answer\"")
    fi
    if [ ${#parts[@]} -eq 0 ]; then parts+=("the line ends here"); fi
    joined=$(IFS=$'\x01'; echo "${parts[*]}")
    echo "$line: ${joined//$'\x01'/; }"
  done
  echo
  echo "## After a file name"
  echo
  echo "What the help lists after the file name of each place that takes one, and after each word"
  echo "listed there (\`$file\` stands for the name)."
  echo
  LC_ALL=C sort -t$'\x1f' -k1,1 "$work/after" | while IFS=$'\x1f' read -r prefix keywords values answer; do
    after=${prefix#*"$file"}
    indent=$(printf '%*s' $(( $(echo "$after" | wc -w) * 2 )) '')
    parts=()
    if [ -n "$values" ]; then parts+=("${values//|/; }"); fi
    if [ -n "$keywords" ]; then parts+=("keywords: $(words "$keywords")"); fi
    if [ ${#parts[@]} -eq 0 ]; then parts+=("the line ends here"); fi
    joined=$(IFS=$'\x01'; echo "${parts[*]}")
    echo "$indent- \`$prefix\`: ${joined//$'\x01'/; }"
  done
  echo
  echo "## Grammar documents"
  echo
  echo "The module's own descriptions of the commands it defines (\`module/src/command/doc\`): a"
  echo "word's capitals are the least a line must give of it, \`<...>\` is optional, \`[ONE]\` and"
  echo "\`[ANY]\` open a choice of one or of any of the numbered or \`[+]\` lines below, \`/.../\` is a"
  echo "value, \`(...)\` a phrase defined elsewhere, and \`%\` lines describe."
  echo
  echo "They are the module's texts as it holds them, and where one and the help differ, the help is"
  echo "what the host takes. \`cmd_geometry.txt\` gives \`Text\`, \`Binary\` and \`Dxf\` as the formats of"
  echo "\`geometry import\` and \`geometry export\`: the host takes $(words "$formats") after \`format\`, and"
  echo "after the file name $(words "$importWords") for an import and $(words "$exportWords") for an"
  echo "export, as listed above."
  for doc in "$FRAXO_ROOT"/module/src/command/doc/cmd_*.txt; do
    echo
    echo "### $(basename "$doc")"
    echo
    echo '```'
    # Trailing blanks and the closing "% EOF" and empty lines left out.
    sed -e 's/[[:space:]]*$//' -e '/^% EOF$/d' "$doc" | awk '{ lines[NR] = $0 } END { n = NR; while (n > 0 && lines[n] == "") n--; for (i = 1; i <= n; i++) print lines[i] }'
    echo '```'
    if [ "$(basename "$doc")" = cmd_group.txt ]; then
      echo
      echo "The document names more than \`group\` itself takes (its help lists \`create\`, \`list\` and"
      echo "\`print\`): \`clean\`, \`change\` and the \`owner\` of a created group belong to the group"
      echo "commands of other modules, to which \`group\` hands every line it does not take itself, as"
      echo "its default command. The host installs no such module, so \`group\` refuses them."
    fi
  done
} >"$work/reference.md"
mv "$work/reference.md" "$target"
