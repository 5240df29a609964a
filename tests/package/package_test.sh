#!/usr/bin/env bash
# The Debian package as a user's machine gets it: made from the built tree by
# scripts/package.sh, unpacked with dpkg -x into a scratch root, and its installed programs run
# from there with no LD_LIBRARY_PATH and no test plug-ins: the console program on an example
# dataset, the module host on an example command file, and the desktop program under a private
# X server until its main window shows, with the package's version in its title.  Before that,
# the packages as Debian makes them: the programs and libraries stripped, their debug
# information in the debug package by their build ids, true md5sums in both, no build path
# inside, the copyright, changelog and manual pages, the links of the README, the guides and the
# examples' READMEs intact, and what lintian says of both packages (any error fails).
#
#   tests/package/package_test.sh <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh" "$@"
# What the installed programs see: nothing of the build's or the tests' own.
run_clean() {
  env -u LD_LIBRARY_PATH -u FRAXO_TEST_PLUGINS HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/home/.config" \
      XDG_DATA_HOME="$scratch/home/.local/share" "$@"
}
mkdir -p "$scratch/home"

package=$(FRAXO_BUILD_DIR="$build" "$root/scripts/package.sh") || { echo "FAILED: no package"; exit 1; }
echo "package: $package"
unpacked="$scratch/root"
dpkg-deb -x "$package" "$unpacked" || { echo "FAILED: dpkg-deb -x $package"; exit 1; }
dpkg-deb -f "$package" Depends | grep -q "libqt6widgets6" || fail "the package declares no Qt dependency"
programs="$unpacked/usr/lib/fraxo"

# Every program and library finds its libraries through its run path.
for file in "$programs"/*; do
  [ -f "$file" ] && [ ! -L "$file" ] || continue
  case "$file" in *.xml) continue ;; esac
  missing=$(env -u LD_LIBRARY_PATH ldd "$file" 2>&1 | grep "not found")
  [ -z "$missing" ] || fail "$(basename "$file") misses libraries: $missing"
done
# The plug-in folders are there, and hold nothing the product does not ship.
for kind in commands cmodels plotitems smodels; do
  [ -d "$programs/plugins/$kind" ] || fail "no plug-in folder plugins/$kind"
done
shipped=$(find "$programs/plugins" -type f)
[ -z "$shipped" ] || fail "the plug-in folders hold files: $shipped"
[ -f "$programs/zvconfig.xml" ] || fail "no dataset template beside the programs"

# The debug package beside the package, as Debian makes a "-dbgsym" package: for the exact
# version, in section debug, its documentation folder a link to the package's.
version=$(dpkg-deb -f "$package" Version)
debug_package="$(dirname "$package")/fraxo-dbgsym_${version}_$(dpkg-deb -f "$package" Architecture).ddeb"
[ -f "$debug_package" ] || { echo "FAILED: no debug package $debug_package"; exit 1; }
debug_root="$scratch/debug"
dpkg-deb -x "$debug_package" "$debug_root" || { echo "FAILED: dpkg-deb -x $debug_package"; exit 1; }
[ "$(dpkg-deb -f "$debug_package" Depends)" = "fraxo (= $version)" ] ||
  fail "the debug package depends on: $(dpkg-deb -f "$debug_package" Depends)"
[ "$(dpkg-deb -f "$debug_package" Section)" = "debug" ] || fail "the debug package is in section $(dpkg-deb -f "$debug_package" Section)"
[ "$(readlink "$debug_root/usr/share/doc/fraxo-dbgsym")" = "fraxo" ] ||
  fail "the debug package's /usr/share/doc/fraxo-dbgsym is no link to the package's documentation"
# Every program, library and plug-in: stripped, with a build id, and the debug file of that id
# holds its debug information (line tables and function descriptions at least), is the one
# its debug link names, and gives a program's main at a line of its source file, named
# relative to the tree.
declare -A wanted
count=0
while IFS= read -r -d '' file; do
  [ "$(od -An -N4 -tx1 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
  count=$((count + 1))
  name=${file#"$unpacked"}
  readelf -S --wide "$file" | grep -q ' \.symtab ' && fail "$name is not stripped"
  readelf -S --wide "$file" | grep -q ' \.comment ' && fail "$name keeps its .comment section"
  id=$(readelf -n "$file" | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p')
  [ -n "$id" ] || { fail "$name has no build id"; continue; }
  debug="$debug_root/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  wanted["${debug#"$debug_root"}"]=1
  [ -f "$debug" ] || { fail "the debug package holds no debug file of $name (build id $id)"; continue; }
  [ "$(readelf -n "$debug" 2>/dev/null | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p')" = "$id" ] ||
    fail "the debug file of $name has another build id"
  sections=$(readelf -S --wide "$debug" 2>/dev/null)
  for section in .debug_info .debug_line .symtab; do
    grep -q " $section " <<<"$sections" || fail "the debug file of $name has no $section"
  done
  [ "$(readelf -p .gnu_debuglink "$file" 2>/dev/null | sed -n 's/^ *\[ *0\] *//p')" = "${id:2}.debug" ] ||
    fail "$name does not link to its debug file ${id:2}.debug"
  if readelf -l "$file" 2>/dev/null | grep -q INTERP; then
    address=$(nm "$debug" | awk '$3 == "main" { print $1 }')
    where=$([ -n "$address" ] && addr2line -e "$debug" "0x$address")
    [[ "$where" =~ ^(\./)?(app|tools)/[^\ ]*main\.cpp:[0-9]+$ ]] ||
      fail "the debug file of $name gives main at: ${where:-nothing}"
  fi
done < <(find "$unpacked" -type f -print0 | sort -z)
[ "$count" -gt 0 ] || fail "the package holds no programs"
while IFS= read -r -d '' file; do
  [ -n "${wanted["${file#"$debug_root"}"]:-}" ] || fail "the debug package holds ${file#"$debug_root"}, of no binary of the package"
done < <(find "$debug_root/usr/lib/debug" -type f -print0)
# Each package's md5sums lists every file it holds, each with its checksum.
for pair in "$package=$unpacked" "$debug_package=$debug_root"; do
  deb=${pair%%=*}
  tree=${pair#*=}
  dpkg-deb --ctrl-tarfile "$deb" | tar -xO ./md5sums >"$scratch/md5sums" 2>/dev/null ||
    { fail "$(basename "$deb") has no md5sums"; continue; }
  (cd "$tree" && md5sum --check --quiet --strict "$scratch/md5sums") >"$scratch/md5sums.check" 2>&1 ||
    fail "$(basename "$deb"): md5sums does not hold: $(head -n 5 "$scratch/md5sums.check")"
  listed=$(awk '{ $1 = ""; sub(/^ +/, ""); print }' "$scratch/md5sums" | sort)
  held=$(cd "$tree" && find . -type f -printf '%P\n' | sort)
  [ "$listed" = "$held" ] || fail "$(basename "$deb"): md5sums lists other files than it holds:
$(diff <(echo "$listed") <(echo "$held") | head -n 10)"
done
# No path of the machine that built the packages: neither the source tree's nor the build
# folder's, in a file or in the debug information's (compressed) strings.
for prefix in "$root" "$build"; do
  for tree in "$unpacked" "$debug_root"; do
    holding=$(grep -rlF -- "$prefix" "$tree")
    [ -z "$holding" ] || fail "files name the build path $prefix: ${holding//"$tree"/}"
  done
  # The strings are read whole before they are searched: a search that stops at the first match
  # would end readelf early, and the pipeline's failure would hide the match.
  while IFS= read -r -d '' debug; do
    strings=$(readelf -z -p .debug_str -p .debug_line_str "$debug" 2>/dev/null)
    grep -qF -- "$prefix" <<<"$strings" &&
      fail "the debug information in ${debug#"$debug_root"} names the build path $prefix: $(grep -m 1 -F -- "$prefix" <<<"$strings")"
  done < <(find "$debug_root/usr/lib/debug" -type f -print0)
done
# Nor a folder named otherwise: the compiler's working folder is no absolute path, and no file
# name leads out of it, or out of the build folder and into the tree by the machine's folders.
while IFS= read -r -d '' debug; do
  places=$(readelf --debug-dump=info "$debug" 2>/dev/null | sed -n 's/.*DW_AT_comp_dir *:.*): //p' | sort -u)
  grep -q '^/' <<<"$places" && fail "the debug information in ${debug#"$debug_root"} names the folder $(grep -m 1 '^/' <<<"$places")"
  names=$(readelf -z -p .debug_line_str "$debug" 2>/dev/null)
  grep -q '\]  \.\./\|\]  build/[^ ]*\.\./\.\./' <<<"$names" &&
    fail "the debug information in ${debug#"$debug_root"} names a file by the folders around the tree: $(grep -m 1 '\]  \.\./\|\]  build/.*\.\./\.\./' <<<"$names")"
done < <(find "$debug_root/usr/lib/debug" -type f -print0)

# As Debian policy asks: a copyright file and the compressed changelog beside the guides, a
# manual page for every program on the PATH, a maintainer that can be written to, and no
# maintainer scripts that call ldconfig for libraries outside its folders.
docs="$unpacked/usr/share/doc/fraxo"
head -n 1 "$docs/copyright" 2>/dev/null | grep -q "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" ||
  fail "no machine-readable copyright file"
gzip -dc "$docs/changelog.Debian.gz" 2>/dev/null | head -n 1 | grep -q "^fraxo ($(dpkg-deb -f "$package" Version)) " ||
  fail "no changelog.Debian.gz with the package's version"
for program in "$unpacked"/usr/bin/*; do
  page="$unpacked/usr/share/man/man1/$(basename "$program").1.gz"
  gzip -dc "$page" 2>/dev/null | grep -q '^\.TH ' || fail "no manual page for $(basename "$program")"
done
maintainer=$(dpkg-deb -f "$package" Maintainer)
grep -q '@localhost\|example\.com' <<<"$maintainer" && fail "placeholder maintainer: $maintainer"
dpkg-deb -e "$package" "$scratch/control"
grep -ls ldconfig "$scratch/control"/post* && fail "maintainer scripts call ldconfig"
# lintian on both packages at once (so that it sees the package the debug package's
# documentation link leads to), with its pedantic and informational remarks shown; what it
# reports as an error fails the test.  The remarks the package answers by design are
# overridden, each with its reason, in /usr/share/lintian/overrides/fraxo.
if command -v lintian >/dev/null; then
  lintian --pedantic --display-info --tag-display-limit 0 "$package" "$debug_package" >"$scratch/lintian" 2>&1
  echo "lintian:"
  grep -v '^running with root privileges' "$scratch/lintian" | sed 's/^/  /'
  grep -q "^E: " "$scratch/lintian" && fail "lintian reports errors"
else
  fail "lintian is not installed (scripts/install-deps.sh installs it): the packages are not checked against Debian policy"
fi

# The installed README's links and pictures open the installed guides, and so do the guides'
# and the examples' READMEs' (which link the guides as in the tree, ../../docs/...).
[ -f "$docs/README.md" ] || fail "no README.md in /usr/share/doc/fraxo"
examples="$unpacked/usr/share/fraxo/examples"
[ -n "$(find "$examples" -name README.md 2>/dev/null)" ] || fail "no README.md in /usr/share/fraxo/examples"
while IFS= read -r guide; do
  while read -r link; do
    [ -z "$link" ] || [ -e "$(dirname "$guide")/$link" ] || fail "the installed ${guide#"$unpacked"} links to a missing $link"
  done < <(grep -o '](\([^):]*\))' "$guide" | sed 's/^](//; s/)$//; s/#.*//' | sort -u)
done < <(find "$docs" "$examples" -name '*.md' | sort)

# The desktop entry starts the installed program, shows the installed icon and names the file
# type of the installed package.
entry="$unpacked/usr/share/applications/fraxo.desktop"
exec_line=$(sed -n 's/^Exec=//p' "$entry")
[ "$exec_line" = "/usr/bin/fraxo300 %f" ] || fail "Exec line: $exec_line"
[ -x "$unpacked/usr/bin/fraxo300" ] || fail "no program /usr/bin/fraxo300"
icon=$(sed -n 's/^Icon=//p' "$entry")
[ -f "$unpacked/usr/share/icons/hicolor/256x256/apps/$icon.png" ] || fail "no icon $icon"
types=$(sed -n 's/^MimeType=\(.*\);$/\1/p' "$entry")
[ "$types" = "application/x-fraxo-prj;application/x-fraxo-dataset" ] || fail "MimeType: $types"
for type in ${types//;/ }; do
  grep -q "<mime-type type=\"$type\">" "$unpacked/usr/share/mime/packages/fraxo.xml" || fail "no file type $type"
done
# Project files and page states by their first bytes, with no glob that would claim every
# ".prj" file (another program's, a map projection's, as well).
grep -q '<match type="string" value="\\x12Gq#a\\xba\\xdc\\xfe" offset="0"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" ||
  fail "no magic rule for project files"
grep -q '\*\.prj' "$unpacked/usr/share/mime/packages/fraxo.xml" && fail "a glob claims every .prj file"
# Datasets by their root element; other XML files keep their type ("*.xml" only at a low weight).
grep -q '<root-XML namespaceURI="" localName="VERivaderad"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" \
  || fail "no root element for datasets"
grep -q '<glob pattern="\*.xml" weight="10"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" \
  || fail "no low-weight glob for datasets"
grep -q "^NoDisplay" "$entry" && fail "the menu entry is hidden"
grep -q "^Keywords=..*;$" "$entry" || fail "the menu entry has no keywords for the desktop's search"

# The console program on the radial example, from a copy, as the example's README says.
mkdir -p "$scratch/radial"
cp "$unpacked/usr/share/fraxo/examples/radial-point-injection/radial.xml" "$scratch/radial/"
(cd "$scratch/radial" && run_clean "$unpacked/usr/bin/fraxo_cons_3.0" -in radial.xml -procs 2 -hist 100) \
  >"$scratch/radial.log" 2>&1
status=$?
[ $status -eq 0 ] || { tail -n 20 "$scratch/radial.log"; fail "fraxo_cons_3.0 ended with status $status"; }
[ -s "$scratch/radial/radial_results.xml" ] || fail "fraxo_cons_3.0 wrote no radial_results.xml"
[ -s "$scratch/radial/radial_results.sav" ] || fail "fraxo_cons_3.0 wrote no radial_results.sav"

# The module host on an example command file: no plug-in message, the collision's contact.
cp -r "$unpacked/usr/share/fraxo/examples/module-host" "$scratch/module-host"
out=$(cd "$scratch/module-host" && run_clean "$unpacked/usr/bin/morvane_cons" collision.dat 2>&1)
status=$?
[ $status -eq 0 ] || { echo "$out" | tail -n 20; fail "morvane_cons ended with status $status"; }
echo "$out" | grep -qi "plugin" && fail "morvane_cons reported plug-ins: $(echo "$out" | grep -i plugin)"
echo "$out" | grep -q "^Contact 1: pieces 1-2, model Linear" || fail "morvane_cons listed no contact"

# The desktop program under a private X server, started with a dataset as the desktop entry's
# Exec line starts it for a file, until its main window is mapped with the dataset in its
# title; a picture of the screen is kept beside the package.
shot="$build/package-test/fraxo300.png"
mkdir -p "$(dirname "$shot")"
rm -f "$shot"
cat >"$scratch/window.sh" <<'SCRIPT'
#!/usr/bin/env bash
program=$1 shot=$2 dataset=$3 version=$4
"$program" "$dataset" >"$(dirname "$shot")/fraxo300.log" 2>&1 &
pid=$!
shown=""
for _ in $(seq 1 120); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
  # A mapped top-level window whose title is the program's with its version (the package's) and
  # the dataset's path, "Fraxo 3.0.38 (64bit) - <dataset>".
  line=$(xwininfo -root -tree 2>/dev/null | grep -F "\"Fraxo $version (64bit) - $dataset\"" | head -n 1)
  if [ -n "$line" ]; then
    id=$(echo "$line" | awk '{print $1}')
    # The title names the main window alone: no size tells it from the splash screen, and
    # without a window manager a first start keeps the unmaximised size it asks for.
    if xwininfo -id "$id" 2>/dev/null | grep -q "IsViewable"; then
      shown="$line"
      break
    fi
  fi
done
if [ -n "$shown" ]; then
  sleep 2
  if command -v import >/dev/null; then import -window root "$shot" 2>/dev/null; fi
  echo "window: $shown"
fi
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
[ -n "$shown" ]
SCRIPT
chmod +x "$scratch/window.sh"
shown=$(run_clean xvfb-run -a -s "-screen 0 1600x1000x24 -noreset" "$scratch/window.sh" "$unpacked/usr/bin/fraxo300" "$shot" \
  "$scratch/radial/radial.xml" "${version%-*}") \
  || { tail -n 20 "$build/package-test/fraxo300.log" 2>/dev/null; fail "fraxo300 showed no main window with the dataset and version ${version%-*}"; }
echo "$shown"

finish "The installed programs ran from $package."
