#!/usr/bin/env bash
# Makes the Debian packages of a built tree (scripts/build.sh first): the installation that
# `cmake --install` lays out, with the package's dependencies read from its programs and
# libraries, and the debug package beside it, made as Debian's own tools make a "-dbgsym"
# package: the programs and libraries stripped in the package, their debug information in
# fraxo-dbgsym under /usr/lib/debug/.build-id/<xx>/<rest of the build id>.debug, linked back
# from each binary, and both packages with true md5sums.  The tree is not built again when it
# is up to date.  Prints the package's path.
#
#   scripts/package.sh            # build/fraxo_<version>-1_<arch>.deb and
#                                 # build/fraxo-dbgsym_<version>-1_<arch>.ddeb
#   sudo apt install ./build/fraxo_*.deb
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

if [ ! -f "$FRAXO_BUILD_DIR/CPackConfig.cmake" ]; then
  echo "No build found in $FRAXO_BUILD_DIR: run scripts/build.sh first." >&2
  exit 2
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
log="$work/cpack.log"
# cpack stages the installation in _CPack_Packages below the build folder and leaves the
# package beside it.
if ! (cd "$FRAXO_BUILD_DIR" && cpack -G DEB) >"$log" 2>&1; then
  cat "$log" >&2
  echo "The package could not be made (see above)." >&2
  exit 1
fi
package=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$log" | tail -n 1)
if [ -z "$package" ] || [ ! -f "$package" ]; then
  cat "$log" >&2
  echo "cpack reported no package." >&2
  exit 1
fi
root="$work/root"
debug="$work/debug"
dpkg-deb -R "$package" "$root"

# CPack gives a package with libraries below /usr/lib maintainer scripts that run ldconfig.
# Ours live in /usr/lib/fraxo, which the loader's cache does not cover (the programs find them
# by their run path), so those scripts would do nothing.
for script in postinst postrm; do
  if [ -f "$root/DEBIAN/$script" ] && grep -q ldconfig "$root/DEBIAN/$script"; then
    rm "$root/DEBIAN/$script"
  fi
done

# Each program, library and plug-in: its debug information into the debug package (compressed),
# the binary stripped as Debian strips what it packages (the symbols a library exports and the
# build id stay; the compiler's .comment and the .note section go) and linked to its debug file.
ids=()
while IFS= read -r -d '' file; do
  [ "$(od -An -N4 -tx1 "$file" | tr -d ' \n')" = 7f454c46 ] || continue
  id=$(readelf -n "$file" | sed -n 's/^ *Build ID: \([0-9a-f]*\)$/\1/p')
  if [ -z "$id" ]; then
    echo "${file#"$root"} has no build id: its debug information could not be found." >&2
    exit 1
  fi
  target="$debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
  mkdir -p "$(dirname "$target")"
  objcopy --only-keep-debug --compress-debug-sections "$file" "$target"
  chmod 0644 "$target"
  if readelf -h "$file" | grep -q 'Type: *DYN' && ! readelf -l "$file" | grep -q 'INTERP'; then
    strip --remove-section=.comment --remove-section=.note --strip-unneeded "$file"
  else
    strip --remove-section=.comment --remove-section=.note "$file"
  fi
  objcopy --add-gnu-debuglink="$target" "$file"
  ids+=("$id")
done < <(find "$root" -path "$root/DEBIAN" -prune -o -type f -print0 | sort -z)
if [ ${#ids[@]} -eq 0 ]; then
  echo "The package holds no programs." >&2
  exit 1
fi

# The md5sums of every file, and the size, as dpkg-gencontrol gives them: a kibibyte for each
# started kibibyte of a file, and one for each link and folder.
checksums() { # checksums <root>: DEBIAN/md5sums and the installed size of the tree below root
  (cd "$1" && find . -path ./DEBIAN -prune -o -type f -printf '%P\0' | sort -z | xargs -0 -r md5sum) \
    >"$1/DEBIAN/md5sums"
  chmod 0644 "$1/DEBIAN/md5sums"
  (cd "$1" && find . -mindepth 1 -path ./DEBIAN -prune -o \( -type f -printf '%s\n' -o -printf '0\n' \)) |
    awk '{ total += ($1 == 0) ? 1 : int(($1 + 1023) / 1024) } END { print total + 0 }'
}
field() { sed -n "s/^$1: //p" "$root/DEBIAN/control"; }
size=$(checksums "$root")
sed -i "s/^Installed-Size: .*/Installed-Size: $size/" "$root/DEBIAN/control"

# The debug package's control, as Debian's tools write one: the package it belongs to by its
# exact version, and the build ids it holds.  Its documentation folder is a link to the
# package's, whose copyright and changelog it shares.
version=$(field Version)
architecture=$(field Architecture)
mkdir -p "$debug/DEBIAN" "$debug/usr/share/doc"
ln -s fraxo "$debug/usr/share/doc/fraxo-dbgsym"
{
  echo "Package: fraxo-dbgsym"
  echo "Source: fraxo"
  echo "Version: $version"
  echo "Auto-Built-Package: debug-symbols"
  echo "Architecture: $architecture"
  echo "Maintainer: $(field Maintainer)"
  echo "Installed-Size: $(checksums "$debug")"
  echo "Depends: fraxo (= $version)"
  echo "Section: debug"
  echo "Priority: optional"
  echo "Description: debug symbols for fraxo"
  echo "Build-Ids: ${ids[*]}"
} >"$debug/DEBIAN/control"
debug_package="$(dirname "$package")/fraxo-dbgsym_${version}_${architecture}.ddeb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$package" >/dev/null
dpkg-deb --root-owner-group -Zxz --build "$debug" "$debug_package" >/dev/null
echo "$package"
