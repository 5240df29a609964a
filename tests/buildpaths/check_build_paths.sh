#!/usr/bin/env bash
# No path of the building machine in what the compiler makes, wherever the build folder lies:
# a small project of a source file, a header beside it and a generated header, built with the
# project's own compile options (cmake/FraxoOptions.cmake, its compiler launcher and the cache
# settings of scripts/env.sh) in a build folder inside its source tree and in two outside it,
# the three sharing one compiler cache.  The library each build makes, its strings and its debug
# information (line tables included) name none of the folders; the second outside build takes
# its objects from the cache that the first filled, and they name neither build folder.  A
# library of a Qt class checks the files moc writes into the build folder, which include the
# class's header from the tree.
#
#   tests/buildpaths/check_build_paths.sh <build folder>
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh" "$@"
for tool in cmake ninja readelf; do
  command -v "$tool" >/dev/null || { fail "$tool is not installed"; finish ""; }
done
# Folder names that appear nowhere else, so that a match is a path of this machine.
tree="$scratch/probe-source-tree"
mkdir -p "$tree/include"
cat >"$tree/CMakeLists.txt" <<CMAKE
cmake_minimum_required(VERSION 3.25)
project(probe CXX)
include("$root/cmake/FraxoOptions.cmake")
configure_file(generated.h.in generated.h)
# A library of the tree's source and header alone, whose object a cache may hand to another
# build folder, and one that includes a header the build generates.
add_library(probe SHARED probe.cpp)
target_include_directories(probe PRIVATE include)
add_library(probegen SHARED probegen.cpp)
target_include_directories(probegen PRIVATE \${CMAKE_CURRENT_BINARY_DIR})
# A class of Qt's meta-objects, whose moc file the build writes and compiles.
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(probeqt SHARED qobject/probeobject.cpp)
set_target_properties(probeqt PROPERTIES AUTOMOC ON)
target_include_directories(probeqt PRIVATE \${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(probeqt PRIVATE Qt6::Core)
# As the installed code is built: line tables and function descriptions.
target_compile_options(probe PRIVATE -g1)
target_compile_options(probegen PRIVATE -g1)
target_compile_options(probeqt PRIVATE -g1)
CMAKE
mkdir -p "$tree/qobject"
cat >"$tree/qobject/probeobject.h" <<'HEADER'
#pragma once
#include <QObject>
class ProbeObject : public QObject {
    Q_OBJECT
signals:
    void probed();
};
HEADER
cat >"$tree/qobject/probeobject.cpp" <<'SOURCE'
#include "qobject/probeobject.h"
SOURCE
cat >"$tree/include/probe.h" <<'HEADER'
#pragma once
inline const char* probeHeader() { return __FILE__; }
HEADER
cat >"$tree/generated.h.in" <<'HEADER'
#pragma once
inline const char* probeGenerated() { return __FILE__; }
HEADER
cat >"$tree/probe.cpp" <<'SOURCE'
#include "probe.h"
extern const char* const probeNames[] = {__FILE__, probeHeader()};
SOURCE
cat >"$tree/probegen.cpp" <<'SOURCE'
#include "generated.h"
extern const char* const probeGeneratedNames[] = {__FILE__, probeGenerated()};
SOURCE

# The cache as scripts/env.sh sets it, in a folder of this test's own.  It is on for the probe
# even when the project's own build turns the cache off (a cold build asks CCACHE_DISABLE): the
# probe's cache is its own and starts empty.
unset CCACHE_DISABLE CCACHE_READONLY CCACHE_RECACHE
export CCACHE_DIR="$scratch/probe-cache" CCACHE_BASEDIR="$tree" CCACHE_NOHASHDIR=true
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime
cached=$(command -v ccache)
# build <folder>: configures and builds the probe there; the library's path.
build_probe() {
  cmake -S "$tree" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release >"$1.log" 2>&1 &&
    cmake --build "$1" >>"$1.log" 2>&1 || { fail "the probe did not build in $1: $(tail -n 5 "$1.log")"; return 1; }
}
# The names of this machine's folders that a library may not hold.
folders=("$scratch" "$(basename "$scratch")" probe-source-tree probe-inside-build probe-outside-one probe-outside-two)
check_probe() { # check_probe <build folder>
  local library texts
  for library in "$1/libprobe.so" "$1/libprobegen.so" "$1/libprobeqt.so"; do
    [ -f "$library" ] || { fail "no $(basename "$library") in $1"; continue; }
    texts=$(strings -a "$library"; readelf -z -p .debug_str -p .debug_line_str "$library" 2>/dev/null
            readelf --debug-dump=info,rawline "$library" 2>/dev/null)
    for name in "${folders[@]}"; do
      grep -qF -- "$name" <<<"$texts" &&
        fail "$(basename "$library") built in ${1#"$scratch"/} names $name: $(grep -F -- "$name" <<<"$texts" | head -n 3)"
    done
  done
  # The source and its header by their names in the tree.
  texts=$(strings -a "$1/libprobe.so" 2>/dev/null)
  for name in probe.cpp include/probe.h; do
    grep -qxF -- "$name" <<<"$texts" || fail "libprobe.so built in ${1#"$scratch"/} does not name $name"
  done
}
inside="$tree/probe-inside-build"
one="$scratch/probe-outside-one"
two="$scratch/probe-outside-two"
build_probe "$inside" && check_probe "$inside"
build_probe "$one" && check_probe "$one"
[ -n "$cached" ] && ccache -z >/dev/null
build_probe "$two" && check_probe "$two"
# The second outside build, at the same depth as the first, takes the object from the cache.
if [ -n "$cached" ]; then
  hits=$(ccache --print-stats 2>/dev/null | awk '$1 == "direct_cache_hit" || $1 == "preprocessed_cache_hit" { n += $2 } END { print n + 0 }')
  [ "$hits" -ge 1 ] || fail "the second outside build took nothing from the cache (the check of a shared cache proves nothing)"
fi
finish "No build folder's path is in the probe, inside the tree or outside it, with the cache shared."
