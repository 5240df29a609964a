#!/usr/bin/env bash
# Makes the Debian package of a built tree (scripts/build.sh first): the installation that
# `cmake --install` lays out, with the package's dependencies read from its programs and
# libraries, and the programs' debug symbols in a package of their own beside it.  The tree is
# not built again when it is up to date.  Prints the package's path.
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
log=$(mktemp)
trap 'rm -f "$log"' EXIT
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
# CPack gives a package with libraries below /usr/lib maintainer scripts that run ldconfig.
# Ours live in /usr/lib/fraxo, which the loader's cache does not cover (the programs find them
# by their run path), so those scripts would do nothing: the package is made again without them.
control=$(mktemp -d)
trap 'rm -f "$log"; rm -rf "$control"' EXIT
dpkg-deb -R "$package" "$control/root"
dropped=0
for script in postinst postrm; do
  if [ -f "$control/root/DEBIAN/$script" ] && grep -q ldconfig "$control/root/DEBIAN/$script"; then
    rm "$control/root/DEBIAN/$script"
    dropped=1
  fi
done
if [ $dropped -eq 1 ]; then
  dpkg-deb --root-owner-group -Zxz --build "$control/root" "$package" >/dev/null
fi
echo "$package"
