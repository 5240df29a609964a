#!/usr/bin/env bash
# Runs the sample simulation of the README.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/env.sh"

echo "There is nothing to run yet: the solver, the kernel and the console program are not built."
echo "This command will run the sample simulation once they are."
