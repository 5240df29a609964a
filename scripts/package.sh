#!/usr/bin/env bash
# Makes the Debian package of a built tree (scripts/build.sh first): the installation that
# `cmake --install` lays out, with the package's dependencies read from its programs and
# libraries.  The tree is not built again when it is up to date.  Prints the package's path.
#
#   scripts/package.sh            # build/fraxo_<version>_<arch>.deb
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
echo "$package"
