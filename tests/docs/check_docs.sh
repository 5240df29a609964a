#!/usr/bin/env bash
# The guides (README.md and docs/) against the programs they describe, read from the programs
# themselves and from the source tree:
#   - the module command reference and the architecture chart are what their scripts make now,
#     and the platform layers, at the chart's foot, include nothing from the sources above them;
#   - every option given to fraxo_cons_3.0 in a guide is one its usage text (-h) lists;
#   - every command line in a guide's ```morvane or ```grammar block starts with words the
#     host's help lists at those places, and every ```morvane block runs through the host as it
#     stands (a grammar summary, with its [optional] parts and a|b alternatives, is a
#     ```grammar block);
#   - the dataset reference and the manual pages are what their scripts make now;
#   - the mpi row of the developer guide's test tiers gives the process counts CTest runs the
#     MPI test programs on, and the labels of the test programs it names;
#   - every count of springs or microcracks and every step count an example's README (and the
#     quick start, of the radial example) gives is what a run of that example gives, within what a user would accept as the same (a tenth of
#     the steps, a fifth of a count or 3, whichever is more);
#   - a run of an example, alone or over two MPI processes, writes nothing to the standard
#     error, which docs/console.md keeps for errors (the timing report is a message);
#   - the output-file reference (docs/output-files.md) names every file a run with every output
#     on writes, and only those, and the first line of each file it shows is that file's; the
#     run's generated grid is made from the items the reference gives and has the blocks it
#     says;
#   - every file or folder a guide names in backticks, and every file it links or shows,
#     exists (below the source root, or for build/..., in the build folder), and so does every
#     file an example's README names or links, and every link of the README, the guides and the
#     examples' READMEs as `cmake --install` lays them out opens an installed file, and every
#     installed path they and the manual pages name (/usr/...) is there.
# The menu entries the guides name are checked against the desktop program's menus by the GUI
# test Guides.EveryMenuPathTheyNameIsInTheWindowsMenus, and the units guide against datasets the
# window saves in both unit systems by the GUI tests UnitsGuide.*.
#
#   tests/docs/check_docs.sh <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh" "$@"
guides=("$root/README.md")
while IFS= read -r f; do guides+=("$f"); done < <(find "$root/docs" -name '*.md' | sort)
rel() { echo "${1#"$root"/}"; }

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
# The chart draws the libraries' links; an include folder can still reach past them. Every quoted
# include of a platform source is found beside the source, below platform/ or in the platform's
# test support.
while IFS=: read -r file line text; do
  inc=$(sed -E 's/.*"([^"]+)".*/\1/' <<<"$text")
  [ -e "$(dirname "$file")/$inc" ] || [ -e "$root/platform/$inc" ] || [ -e "$root/platform/testsupport/$inc" ] ||
    fail "$(rel "$file"):$line includes \"$inc\", which lies outside the platform layers (they stand below the other libraries)"
done < <(grep -rn --include='*.h' --include='*.cpp' -E '^[[:space:]]*#[[:space:]]*include[[:space:]]+"[^"]+"' "$root/platform")

if "$root/scripts/dataset-reference.sh" "$scratch/dataset-reference.md"; then
  diff -u "$root/docs/dataset-reference.md" "$scratch/dataset-reference.md" >"$scratch/dataset.diff" ||
    fail "docs/dataset-reference.md differs from the template and the readers (run scripts/dataset-reference.sh):
$(head -n 40 "$scratch/dataset.diff")"
else
  fail "scripts/dataset-reference.sh failed"
fi
mkdir -p "$scratch/man"
if FRAXO_BUILD_DIR="$build" "$root/scripts/manpages.sh" "$scratch/man"; then
  for page in "$scratch/man"/*.1; do
    diff -u "$root/docs/man/$(basename "$page")" "$page" >"$scratch/man.diff" ||
      fail "docs/man/$(basename "$page") differs from what the program and scripts/manpages.sh make:
$(head -n 40 "$scratch/man.diff")"
  done
else
  fail "scripts/manpages.sh failed"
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

# The test tiers' table against CTest: the mpi row's process counts of the MPI test programs
# (registered once for each count, "<program>_np<n>") and the labels of the test programs it
# names.
tiers="$root/docs/developers.md"
row=$(grep '^| `mpi` |' "$tiers")
labelled() { (cd "$build" && ctest -N -L "^$1\$" 2>/dev/null) | sed -n 's/^ *Test *#[0-9]*: //p'; }
mpi_tests=$(labelled mpi)
slow_tests=$(labelled slow)
if [ -z "$row" ] || [ -z "$mpi_tests" ]; then
  fail "docs/developers.md has no mpi row in its test tiers, or CTest lists no mpi test"
else
  programs=$(sed -n 's/_np[0-9]*$//p' <<<"$mpi_tests" | sort -u)
  counts() { sed -n "s/^$1_np\([0-9]*\)\$/\1/p" <<<"$mpi_tests" | sort -n | tr '\n' ' ' | sed 's/ $//'; }
  with4=0
  for program in $programs; do
    grep -qw 2 <<<"$(counts "$program")" || fail "docs/developers.md says every MPI test program runs on 2 processes; $program runs on $(counts "$program")"
    grep -qw 4 <<<"$(counts "$program")" && with4=$((with4 + 1))
  done
  [ $((2 * with4)) -gt "$(wc -w <<<"$programs")" ] ||
    fail "docs/developers.md says most MPI test programs run on 4 processes as well; $with4 of $(wc -w <<<"$programs") do"
  # "the whole-model count tests (`<program>`) on <a> to <b>"
  range=$(grep -o 'count tests (`[a-z0-9_]*`) on [0-9]* to [0-9]*' <<<"$row")
  program=$(sed 's/.*(`\(.*\)`).*/\1/' <<<"$range")
  said=$(awk '{ print $(NF - 2), $NF }' <<<"$range" | { read -r a b; [ -n "$a" ] && seq -s ' ' "$a" "$b"; })
  [ -n "$said" ] && [ "$(counts "$program")" = "$said" ] ||
    fail "docs/developers.md says ${program:-the count tests} run on ${said:-(no range)} processes; CTest runs them on $(counts "$program")"
  # The test programs the row names in backticks have the label it gives them: "the `slow`
  # test `<name>`" the slow label, every other one the mpi label.
  for name in $(grep -o '`[a-z0-9_]*_tests`' <<<"$row" | tr -d '`' | sort -u); do
    if grep -q "the \`slow\` test \`$name\`" <<<"$row"; then
      grep -qx -- "$name" <<<"$slow_tests" || fail "docs/developers.md says $name is a slow test; CTest's slow label has no such test"
    else
      grep -qx -- "$name" <<<"$mpi_tests" || grep -q "^${name}_np[0-9]*\$" <<<"$mpi_tests" ||
        fail "docs/developers.md names $name in the mpi row; CTest's mpi label has no such test"
    fi
  done
fi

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
  awk '/^```(morvane|grammar)/ { on = 1; next } /^```/ { on = 0 } on && !/^[ \t]/ && $0 != "end"' "$guide" |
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

# Every ```morvane block runs through the host as it stands: a host of its own for each, in a
# copy of the module-host examples (the files the blocks read are there).
mkdir -p "$scratch/blocks"
for guide in "${guides[@]}"; do
  awk -v dir="$scratch/blocks" -v name="$(rel "$guide" | tr '/' '_')" '
    /^```morvane/ { n++; file = sprintf("%s/%s.%02d.dat", dir, name, n); line = NR; on = 1; printf "" >file; next }
    /^```/ { if (on) { close(file); print file " " line } on = 0; next }
    on { print >file }' "$guide" 2>/dev/null
done >"$scratch/blocklist"
while read -r block line; do
  run="$scratch/run"
  rm -rf "$run" && cp -r "$root/examples/module-host" "$run"
  out=$(cd "$run" && env -u FRAXO_TEST_PLUGINS HOME="$run" XDG_CONFIG_HOME="$run/config" \
    timeout 60 "$build/bin/morvane_cons" "$block" 2>&1)
  status=$?
  name=$(basename "$block" | sed 's/\.[0-9]*\.dat$//; s/_/\//g')
  [ $status -eq 0 ] || echo "$name: the \`\`\`morvane block at line $line ends with status $status:
$(echo "$out" | tail -n 6)"
done <"$scratch/blocklist" >"$scratch/blocks.failed"
[ -s "$scratch/blocks.failed" ] && fail "$(cat "$scratch/blocks.failed")"

# The figures of the examples' READMEs against a run of each example: a copy of its dataset run
# as the README says, on 2 threads.
within() { # within <given> <measured> <fraction> <least>: the given figure is near enough
  awk -v a="$1" -v b="$2" -v f="$3" -v m="$4" 'BEGIN { d = a - b; if (d < 0) d = -d; t = b * f; if (t < m) t = m; exit !(d <= t) }'
}
# The quick start's figures are those of the radial example.
for pair in "$root"/examples/*/README.md "$root/docs/quick-start.md=$root/examples/radial-point-injection"; do
  readme=${pair%%=*}
  example=$(dirname "$readme")
  [ "$pair" = "$readme" ] || example=${pair#*=}
  dataset=$(ls "$example"/*.xml 2>/dev/null | head -n 1)
  [ -n "$dataset" ] || continue
  where=$(rel "$readme")
  text=$(tr '\n' ' ' <"$readme" | tr -s ' ')
  # A spelled-out count ("about twenty springs") cannot be checked: figures are given as digits.
  vague=$(grep -oiE '(about|some|around|roughly) [a-z-]+ (springs|microcracks|steps)' <<<"$text")
  [ -z "$vague" ] || fail "$where gives a count in words: $vague"
  # The run's steps ("takes 2961 steps", "in 2961 steps"); other step counts are settings.
  steps=$(grep -oE '(takes|in) [0-9][0-9,]* steps' <<<"$text" | tr -d ',' | awk '{print $2}')
  counts=$(grep -oE '[0-9][0-9,]* (springs break|microcracks)' <<<"$text" | tr -d ',' | awk '{print $1}')
  clusters=$(grep -oE '[0-9]+, [0-9]+ and [0-9]+ at the (three )?clusters' <<<"$text" | head -n 1)
  [ -n "$steps$counts$clusters" ] || continue
  run="$scratch/example-$(basename "$example")"
  rm -rf "$run" && mkdir -p "$run" && cp "$dataset" "$run/"
  log=$(cd "$run" && env -u FRAXO_TEST_PLUGINS HOME="$run" timeout 600 "$build/bin/fraxo_cons_3.0" \
    -in "$run/$(basename "$dataset")" -procs 2 -hist 100 2>"$run.err")
  status=$?
  [ $status -eq 0 ] || { fail "$where: the example ended with status $status: $(tail -n 5 "$run.err")"; continue; }
  # docs/console.md: the messages (the solver's timing report among them) go to the standard
  # output, only errors to the standard error, and a run without one leaves it empty.
  [ -s "$run.err" ] && fail "the run of $(rel "$dataset") wrote to the standard error, which docs/console.md keeps for errors:
$(head -n 5 "$run.err")"
  ran=$(sed -n 's/.*Simulation completed: .* simulated in \([0-9]*\) steps\..*/\1/p' <<<"$log" | tail -n 1)
  listing=$(ls "$run"/post_process/*_mc.csv 2>/dev/null | head -n 1)
  cracks=$([ -n "$listing" ] && echo $(($(wc -l <"$listing") - 1)))
  for given in $steps; do
    within "$given" "${ran:-0}" 0.1 0 || fail "$where says $given steps; the example ran ${ran:-no} steps"
  done
  for given in $counts; do
    within "$given" "${cracks:-0}" 0.2 3 || fail "$where says $given springs or microcracks; the example's listing holds ${cracks:-no} microcracks"
  done
  if [ -n "$clusters" ]; then
    # Per cluster, in the order of the clusters' names (the listing's last column).
    said=$(grep -oE '[0-9]+' <<<"$clusters" | head -n 3 | tr '\n' ' ')
    measured=$(awk -F', *' 'NR > 1 { n[$NF]++ } END { for (c in n) print c "\t" n[c] }' "$listing" | sort | cut -f2 | tr '\n' ' ')
    read -r -a a <<<"$said"
    read -r -a b <<<"$measured"
    [ ${#b[@]} -eq ${#a[@]} ] || fail "$where gives ${#a[@]} clusters' counts; the listing names ${#b[@]} clusters"
    for i in "${!a[@]}"; do
      within "${a[$i]}" "${b[$i]:-0}" 0.2 3 || fail "$where says ${a[$i]} at cluster $((i + 1)); the listing holds ${b[$i]:-none}"
    done
  fi
done

# The output-file reference against the run it describes: the radial example with every switch
# of its output page on (a generated grid made from the items the reference gives for it, the
# fluid elements into fluid-elements.csv) and a cluster pressure, a fracture area and a cluster
# flow rate history, run as two MPI processes (the summary files come only from such a run).
reference="$root/docs/output-files.md"
outputs="$scratch/outputs"
mkdir -p "$outputs"
edge=$(tr '\n' ' ' <"$reference" | tr -s ' ' | grep -o '"output microcracks grid file edge" [0-9.]*[0-9]' | head -n 1 |
  awk '{print $NF}')
[ -n "$edge" ] || fail "docs/output-files.md gives no \"output microcracks grid file edge\" for the run it describes"
cat >"$scratch/outputs.items" <<ITEMS
        <item name="output microcracks" type="bool">yes</item>
        <item name="output microcracks using grid file" type="bool">yes</item>
        <item name="output microcracks using generated grid" type="bool">yes</item>
        <item name="output microcracks grid file edge" type="double">${edge:-0.5}</item>
        <item name="output cluster fracture area" type="bool">yes</item>
        <item name="output cluster pressure" type="bool">yes</item>
        <item name="output cluster injection rate" type="bool">yes</item>
        <item name="output microseismicity events" type="bool">yes</item>
        <item name="output histories" type="bool">yes</item>
        <item name="output joint normal displacement" type="bool">yes</item>
        <item name="output matrix" type="bool">yes</item>
        <item name="output fluid elements" type="bool">yes</item>
        <item name="output fluid elements file name" type="string">fluid-elements.csv</item>
ITEMS
cat >"$scratch/outputs.histories" <<'PAGE'
    <page name="histories">
      <properties>
        <group name="history 1">
          <item name="name" type="string">Pressure at the cluster</item>
          <item name="type" type="list" table="history">cluster pressure</item>
          <item name="cluster index" type="string">1-1-1</item>
          <item name="stage name" type="string">Stage 1</item>
        </group>
        <group name="history 2">
          <item name="name" type="string">Area</item>
          <item name="type" type="list" table="history">fracture area</item>
          <item name="cluster index" type="string">1-1-1</item>
          <item name="stage name" type="string">Stage 1</item>
        </group>
        <group name="history 3">
          <item name="name" type="string">Rate</item>
          <item name="type" type="list" table="history">cluster flow rate</item>
          <item name="cluster index" type="string">1-1-1</item>
          <item name="stage name" type="string">Stage 1</item>
        </group>
      </properties>
    </page>
PAGE
awk -v items="$scratch/outputs.items" -v histories="$scratch/outputs.histories" '
  function put(file,   line) { while ((getline line <file) > 0) print line; close(file) }
  skip { if ($0 ~ /<\/page>/) skip = 0; next }
  /<page name="histories">/ { put(histories); skip = 1; changed++; next }
  /<item name="output microcracks" type="bool">yes<\/item>/ { put(items); changed++; next }
  { print }
  END { exit changed != 2 }' "$root/examples/radial-point-injection/radial.xml" >"$outputs/radial.xml" ||
  fail "the radial example has no output page or histories page to switch every output on in"
if ! command -v mpirun >/dev/null; then
  fail "mpirun is not installed: the output-file reference cannot be checked against a run over MPI"
elif ! log=$(cd "$outputs" && env -u FRAXO_TEST_PLUGINS HOME="$scratch/outputs-home" OMPI_ALLOW_RUN_AS_ROOT=1 \
    OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1 OMPI_MCA_rmaps_base_oversubscribe=1 timeout 600 \
    mpirun --oversubscribe -np 2 "$build/bin/fraxo_cons_3.0" -in radial.xml -procs 1 -hist 100 2>"$scratch/outputs.err"); then
  fail "the run with every output on failed: $(tail -n 5 "$scratch/outputs.err")"
else
  [ -s "$scratch/outputs.err" ] && fail "the run with every output on over two MPI processes wrote to the standard error, which docs/console.md keeps for errors:
$(head -n 5 "$scratch/outputs.err")"
  # The files the reference's tables name, as patterns of names: <name> is the dataset's,
  # <time> a number.
  grep '^|' "$reference" | grep -o '`[^`]*`' | tr -d '`' |
    grep -E '<name>|\.(csv|xml|sav|cor)$|/$' | sort -u >"$scratch/outputs.named"
  patterns=$(sed 's/[.]/[.]/g; s/<name>/radial/g; s/<time>/[0-9.e+-]+/g; s/^/^/; s/$/$/' "$scratch/outputs.named")
  (cd "$outputs" && find . -mindepth 1 ! -name radial.xml \( -type d -printf '%f/\n' -o -printf '%f\n' \)) |
    sort >"$scratch/outputs.written"
  while IFS= read -r file; do
    grep -qE -- "$patterns" <<<"$file" || echo "the run wrote $file, which docs/output-files.md does not name"
  done <"$scratch/outputs.written" >"$scratch/outputs.unnamed"
  [ -s "$scratch/outputs.unnamed" ] && fail "$(cat "$scratch/outputs.unnamed")"
  while IFS= read -r pattern; do
    grep -qE -- "$pattern" "$scratch/outputs.written" ||
      fail "docs/output-files.md names a file the run does not write (${pattern})"
  done <<<"$patterns"
  # Each block's first line is the first line of the file named last before it (its heading's
  # or its sentence's); a second line, a row, begins as a row of that file does.
  awk '
    /^```/ { if (!on) { on = 1; n = 0; first = ""; second = ""; next } on = 0
             printf "%s\037%s\037%s\n", name, first, second; next }
    on { if (++n == 1) first = $0; else if (n == 2) second = $0; next }
    { while (match($0, /`[^`]*\.(csv|cor)`/)) { name = substr($0, RSTART + 1, RLENGTH - 2); $0 = substr($0, RSTART + RLENGTH) } }
  ' "$reference" >"$scratch/outputs.blocks"
  while IFS=$'\037' read -r name first second; do
    matches=$(find "$outputs/post_process" -name "*$name")
    if [ "$(grep -c . <<<"$matches")" -ne 1 ]; then
      echo "docs/output-files.md shows the lines of $name, which names $(grep -c . <<<"$matches") files of the run"
      continue
    fi
    written=$(head -n 1 "$matches" | tr -d '\r')
    [ "$written" = "$first" ] || echo "docs/output-files.md shows the first line of $name as
  $first
where the run writes
  $written"
    [ -n "$second" ] && [[ "$name" == *.csv ]] || continue
    column=$(echo "${second%%,*}" | sed 's/^ *//; s/ *$//')
    awk -F, -v want="$column" 'NR > 1 { v = $1; gsub(/^ +| +$/, "", v); if (v == want) found = 1 } END { exit !found }' \
      "$matches" || echo "docs/output-files.md shows a row of $name beginning with $column; no row of the run's does"
  done <"$scratch/outputs.blocks" >"$scratch/outputs.lines"
  [ -s "$scratch/outputs.lines" ] && fail "$(cat "$scratch/outputs.lines")"
  [ -s "$scratch/outputs.blocks" ] || fail "docs/output-files.md shows no file's lines"
  # The blocks of the generated grid.
  said=$(tr '\n' ' ' <"$reference" | tr -s ' ' | grep -o '[0-9][0-9,]* blocks in the run above' | tr -d ',' | awk '{print $1}')
  made=$(grep -c '^C GRID BLOCK: ' "$outputs/post_process/radial_temp-grid.cor" 2>/dev/null)
  [ -n "$said" ] && [ "$said" = "${made:-0}" ] ||
    fail "docs/output-files.md says ${said:-no number of} blocks of the generated grid; the run made ${made:-none}"
fi

# The guides as the installation lays them out (the package holds the same): every link and
# picture of the installed README and guides opens an installed file.
if cmake --install "$build" --prefix "$scratch/installed" >"$scratch/install.log" 2>&1; then
  installed="$scratch/installed/share/doc/fraxo"
  [ -f "$installed/README.md" ] || fail "the installation holds no share/doc/fraxo/README.md"
  while IFS= read -r guide; do
    grep -o '](\([^):]*\))' "$guide" | sed 's/^](//; s/)$//; s/#.*//' | sort -u | while read -r link; do
      [ -z "$link" ] || [ -e "$(dirname "$guide")/$link" ] || echo "the installed ${guide#"$scratch"/installed/} links to a missing $link"
    done
  done < <(find "$installed" "$scratch/installed/share/fraxo/examples" -name '*.md' | sort) >"$scratch/installed-links"
  [ -s "$scratch/installed-links" ] && fail "$(cat "$scratch/installed-links")"
  # Every installed path the guides, the examples' READMEs and the manual pages name (/usr/...,
  # the package's prefix) is one the installation holds; the debug files and the debug
  # package's link to the documentation are the debug package's.
  for guide in "${guides[@]}" "$root"/examples/*/README.md "$root"/docs/man/*.1; do
    sed 's/\\-/-/g' "$guide" | grep -o '/usr/[^ `)"'"'"':,;]*' | sed 's/[.]$//' | sort -u | while read -r path; do
      case "$path" in /usr/lib/debug/* | /usr/share/doc/fraxo-dbgsym) continue ;; esac
      [ -e "$scratch/installed/${path#/usr/}" ] || echo "$(rel "$guide") names $path, which the installation does not hold"
    done
  done >"$scratch/installed-paths"
  [ -s "$scratch/installed-paths" ] && fail "$(cat "$scratch/installed-paths")"
else
  fail "cmake --install failed: $(tail -n 5 "$scratch/install.log")"
fi

# Files and folders the guides and the examples' READMEs name.
folders='scripts|examples|docs|tools|app|module|kernel|solver|platform|resources|tests|bench|cmake'
for guide in "${guides[@]}" "$root"/examples/*/README.md; do
  dir=$(dirname "$guide")
  grep -o '`[^` ]*`' "$guide" | tr -d '`' | sed 's/[.,;:]$//' | sort -u | while read -r name; do
    case "$name" in *'<'*|*'{'*|*'%'*|*'...'*) continue ;; esac
    if [[ "$name" =~ ^($folders)/ ]]; then
      compgen -G "$root/$name" >/dev/null || echo "$(rel "$guide"): no file $name"
    elif [[ "$name" =~ ^build/bin/[A-Za-z0-9_.]+$ ]]; then
      [ -e "$build/${name#build/}" ] || echo "$(rel "$guide"): the build makes no $name"
    fi
  done
  # Links and pictures to files of the tree, relative to the guide, and the headings their
  # anchors name ("#a-worked-study": the heading's words in lower case, joined by "-").
  grep -o '](\([^):]*\))' "$guide" | sed 's/^](//; s/)$//' | sort -u | while read -r target; do
    link=${target%%#*}
    if [ -n "$link" ] && [ ! -e "$dir/$link" ]; then echo "$(rel "$guide"): links to a missing $link"; continue; fi
    [ "$link" != "$target" ] || continue
    anchor=${target#*#}
    page=${link:+$dir/$link}
    grep '^#' "${page:-$guide}" | sed 's/^#* *//' | tr 'A-Z' 'a-z' | sed 's/[^a-z0-9 _-]//g; s/ /-/g' |
      grep -qx -- "$anchor" || echo "$(rel "$guide"): links to $target, a heading ${link:-the page} does not have"
  done
done >"$scratch/files"
[ -s "$scratch/files" ] && fail "$(cat "$scratch/files")"

finish "The guides name only what the programs and the tree have."
