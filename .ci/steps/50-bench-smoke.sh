#!/usr/bin/env bash
# The whole-process benchmark runs end to end at its smallest size, so that
# the script and its driver keep working. Its figures are printed, never
# checked: speed is measured by people reading them, not by a test.
set -euo pipefail
source tools/ensure-packages.sh
zem_ensure_packages bench build
RUNS=1 bench/run.sh 1000
