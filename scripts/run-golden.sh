#!/usr/bin/env bash
# The main job: build the suite and the stand-in tool (nothing else), then run
# the nine golden cases against target/debug/vesk, then the golden case files
# of tests/golden/vesk/cases. Extra arguments go to the runner, in both runs.
# The job fails when either run fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh target/debug -- golden_vesk vesk
status=0
GOLDEN_CASE_FILES= target/debug/golden_vesk "$@" || status=$?
GOLDEN_CASE_FILES=tests/golden/vesk/cases target/debug/golden_vesk golden_file_ "$@" || status=$?
exit "$status"
