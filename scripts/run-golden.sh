#!/usr/bin/env bash
# The main job: build the suite and the stand-in tool (nothing else), then run
# the nine golden cases against target/debug/vesk. Extra arguments go to the
# runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh target/debug -- golden_vesk vesk
exec target/debug/golden_vesk "$@"
