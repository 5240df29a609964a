#!/usr/bin/env bash
# The Debian package as a user's machine gets it: made from the built tree by
# scripts/package.sh, unpacked with dpkg -x into a scratch root, and its installed programs run
# from there with no LD_LIBRARY_PATH and no test plug-ins: the console program on an example
# dataset, the module host on an example command file, and the desktop program under a private
# X server until its main window shows.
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
grep -q '<glob pattern="\*.prj"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" || fail "no glob for project files"
# Datasets by their root element; other XML files keep their type ("*.xml" only at a low weight).
grep -q '<root-XML namespaceURI="" localName="VERivaderad"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" \
  || fail "no root element for datasets"
grep -q '<glob pattern="\*.xml" weight="10"/>' "$unpacked/usr/share/mime/packages/fraxo.xml" \
  || fail "no low-weight glob for datasets"
grep -q "^NoDisplay" "$entry" && fail "the menu entry is hidden"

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
program=$1 shot=$2 dataset=$3
"$program" "$dataset" >"$(dirname "$shot")/fraxo300.log" 2>&1 &
pid=$!
shown=""
for _ in $(seq 1 120); do
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || break
  # A mapped top-level window whose title is the program's with the dataset's path,
  # "Fraxo 3.0.38 (64bit) - <dataset>".
  line=$(xwininfo -root -tree 2>/dev/null | grep -F "\"Fraxo 3.0.38 (64bit) - $dataset\"" | head -n 1)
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
shown=$(run_clean xvfb-run -a -s "-screen 0 1600x1000x24" "$scratch/window.sh" "$unpacked/usr/bin/fraxo300" "$shot" \
  "$scratch/radial/radial.xml") \
  || { cat "$build/package-test/fraxo300.log" 2>/dev/null | tail -n 20; fail "fraxo300 showed no main window with the dataset"; }
echo "$shown"

finish "The installed programs ran from $package."
