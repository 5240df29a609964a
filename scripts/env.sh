# Sourced by the build and test scripts: where the build lives and how ccache is shared
# between a developer's tree and a fresh clone (paths do not enter the cache key).
FRAXO_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
FRAXO_BUILD_DIR="${FRAXO_BUILD_DIR:-$FRAXO_ROOT/build}"
export CCACHE_BASEDIR="$FRAXO_ROOT"
export CCACHE_NOHASHDIR=true
if [ -z "${CCACHE_DIR:-}" ]; then
  if [ -w /var/cache ] || [ "$(id -u)" -eq 0 ]; then
    export CCACHE_DIR=/var/cache/ccache
  else
    export CCACHE_DIR="$HOME/.ccache"
  fi
fi
# A build's worth of objects and compiled headers fits in 2 GB; more only takes the disk that a
# fresh build needs.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-2G}"
# Without these ccache refuses every compilation that uses a precompiled header.
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
# ccache cannot make a path holding a space relative in the dependency files it stores, so a tree
# under such a path would hand its own absolute paths to every other tree that hits the cache,
# and their incremental builds would then miss edits. Such a tree keeps a cache of its own.
case "$FRAXO_ROOT" in
  *[[:space:]]*) CCACHE_DIR="$CCACHE_DIR-spaced-$(printf '%s' "$FRAXO_ROOT" | sha1sum | cut -c1-12)"
                 export CCACHE_DIR ;;
esac
mkdir -p "$CCACHE_DIR" 2>/dev/null || true
# The MPI launcher refuses to run as root unless told that it is wanted (CI runs as root).
export OMPI_ALLOW_RUN_AS_ROOT=1 OMPI_ALLOW_RUN_AS_ROOT_CONFIRM=1
export OMPI_MCA_rmaps_base_oversubscribe=1

# Warns, before a build or a test run, when the disk holding dir has less than mb megabytes
# free: a full disk otherwise shows as compiler, MPI or test failures far from their cause.
fraxo_check_space() {
  local dir=$1 mb=$2 what=$3 free
  mkdir -p "$dir" 2>/dev/null || true
  free=$(df -Pm "$dir" 2>/dev/null | awk 'NR == 2 { print $4 }')
  if [ -n "$free" ] && [ "$free" -lt "$mb" ]; then
    echo "Warning: only $free MB are free on the disk of $dir; $what needs about $mb MB, and may fail with 'No space left on device'." >&2
  fi
}
