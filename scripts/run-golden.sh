#!/usr/bin/env bash
# The main job: build the suite and the stand-in tool, then run the nine golden
# cases against target/debug/vesk. Extra arguments go to the runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh target/debug
exec target/debug/golden_vesk "$@"
