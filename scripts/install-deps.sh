#!/usr/bin/env bash
# Installs every Debian 12 package the project needs to build, test and run.
# Safe to run more than once; needs root (or sudo).
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-5compat-dev libqt6opengl6-dev qt6-qpa-plugins
  libgl1-mesa-dri libgl-dev libglu1-mesa-dev xvfb xauth fonts-dejavu-core
  libopenmpi-dev openmpi-bin
  voro++-dev
  # The Skev interpreter layer runs function bodies and expressions on Lua 5.4.
  liblua5.4-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # scripts/verify-radial.sh draws its plot with gnuplot.
  gnuplot-nox
  # The package test (scripts/package.sh, tests/package): dpkg-shlibdeps reads the package's
  # dependencies, xwininfo finds the installed desktop program's window.
  dpkg-dev x11-utils
  # The package test checks the package against Debian policy with lintian.
  lintian
  # The desktop registration's tests read the file types it writes with the desktop's own
  # tools: xmllint, update-mime-database and gio's type lookup.
  libxml2-utils shared-mime-info libglib2.0-bin
  # The fuzz build (FRAXO_FUZZ): clang, its libFuzzer and sanitizer runtimes, and the
  # symbolizer that puts file and line into the sanitizers' reports.
  clang-14 libclang-rt-14-dev llvm-14
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "All required packages are installed."
else
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# The cluster tests need a Grid Engine cell, which only CI (CI=true) or a user who asks for
# it (FRAXO_TEST_CLUSTER=1) gets: gridengine-master, gridengine-exec, gridengine-client,
# gridengine-common and tcsh, installed by the cell's own script with the answers their
# set-up asks for, and the cell configured and started.
if [ "${CI:-}" = "true" ] || [ "${FRAXO_TEST_CLUSTER:-}" = "1" ]; then
  $SUDO env CI="${CI:-}" FRAXO_TEST_CLUSTER="${FRAXO_TEST_CLUSTER:-}" "$(dirname "${BASH_SOURCE[0]}")/gridengine-cell.sh"
fi
