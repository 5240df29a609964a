#!/bin/sh
# Compiler launcher: every compilation goes through ccache except that of a precompiled header
# that names the project's own headers.  Such a header is generated with absolute paths, and
# the compiled header keeps those paths and the checksums of the files they named; a copy
# fetched from the cache that another checkout of the tree put there would stand for that
# checkout's files, not this one's.
for arg in "$@"; do
  case "$arg" in
    */cmake_pch.hxx)
      if grep -q '^#include "/' "$arg" 2>/dev/null; then
        is_header=0
        for a in "$@"; do [ "$a" = "c++-header" ] && is_header=1; done
        [ "$is_header" = 1 ] && exec "$@"
      fi
      ;;
  esac
done
exec ccache "$@"
