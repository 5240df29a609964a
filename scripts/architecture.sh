#!/usr/bin/env bash
# Draws the project's layers from its CMake targets: configures a scratch tree (without tests
# and benchmarks) with --graphviz, keeps the product's libraries and programs and the links
# between them (each link that another path already implies left out), and writes the drawing
# as a Mermaid chart between the markers "<!-- targets:begin -->" and "<!-- targets:end -->"
# of docs/developers.md.  The docs check draws it again and fails when the guide differs.
#
#   scripts/architecture.sh              # rewrites the chart in docs/developers.md
#   scripts/architecture.sh <file>       # writes the chart alone to <file>
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"
guide="$FRAXO_ROOT/docs/developers.md"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! cmake -S "$FRAXO_ROOT" -B "$work/tree" -G Ninja -DFRAXO_BUILD_TESTS=OFF -DFRAXO_BUILD_BENCHMARKS=OFF \
     --graphviz="$work/targets.dot" >"$work/log" 2>&1; then
  cat "$work/log" >&2
  exit 1
fi

# Each target's layer, in the order the chart shows them.
layers="platform:ostrel005_64 pelmar005_64 drunel005_64 tamblin005_64 skev gravik005_64 plendor005_64
solver:vendrix300_64
kernel:keldra206_64
module:morvane005_64
app:fraxo300 fraxo300_lib fraxo300_setup fraxo300_rockmass fraxo300_studies fraxo300_plotitems
tools:fraxo_cons fraxo_cons_lib morvane_cons morvanehost brickgen brickpacking icongen layoutgen fraxo_desktopfiles"

sed -n 's|.*// \([^ ]*\) -> \([^ ]*\)$|\1 \2|p' "$work/targets.dot" | sort -u >"$work/edges"
awk -v layers="$layers" '
  BEGIN {
    n = split(layers, rows, "\n")
    for (i = 1; i <= n; i++) {
      split(rows[i], parts, ":"); layer[i] = parts[1]
      m = split(parts[2], names, " ")
      for (j = 1; j <= m; j++) { known[names[j]] = 1; members[i] = members[i] " " names[j] }
    }
    layerCount = n
  }
  known[$1] && known[$2] && $1 != $2 { out[$1] = out[$1] " " $2; edges[++e] = $1 " " $2 }
  # Whether to is reached from from without the direct link skip.
  function reaches(from, to, skip,    list, k, c, next_, count, seen, queue, head, tail) {
    head = 1; tail = 0
    count = split(out[from], list, " ")
    for (k = 1; k <= count; k++) if (!(from " " list[k] == skip)) { queue[++tail] = list[k]; seen[list[k]] = 1 }
    while (head <= tail) {
      c = queue[head++]
      if (c == to) return 1
      count = split(out[c], list, " ")
      for (k = 1; k <= count; k++) if (!(list[k] in seen)) { seen[list[k]] = 1; queue[++tail] = list[k] }
    }
    return 0
  }
  END {
    print "```mermaid"
    print "flowchart BT"
    for (i = 1; i <= layerCount; i++) {
      print "  subgraph " layer[i]
      m = split(members[i], names, " ")
      for (j = 1; j <= m; j++) print "    " names[j]
      print "  end"
    }
    for (k = 1; k <= e; k++) {
      split(edges[k], ab, " ")
      if (!reaches(ab[1], ab[2], edges[k])) print "  " ab[1] " --> " ab[2]
    }
    print "```"
  }' "$work/edges" >"$work/chart"

if [ $# -ge 1 ]; then
  cp "$work/chart" "$1"
  exit 0
fi
awk -v chart="$work/chart" '
  /<!-- targets:begin -->/ { print; while ((getline line < chart) > 0) print line; skipping = 1; next }
  /<!-- targets:end -->/ { skipping = 0 }
  !skipping { print }' "$guide" >"$work/guide"
grep -q "<!-- targets:begin -->" "$guide" || { echo "$guide has no targets markers" >&2; exit 1; }
mv "$work/guide" "$guide"
