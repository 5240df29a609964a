#!/usr/bin/env bash
# Configures and builds the project (Release with assertions kept) into build/.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

jobs="${FRAXO_JOBS:-$(nproc)}"
fraxo_check_space "$FRAXO_BUILD_DIR" 6000 "a build with its tests"
cmake -S "$FRAXO_ROOT" -B "$FRAXO_BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
cmake --build "$FRAXO_BUILD_DIR" --parallel "$jobs"
