#!/usr/bin/env bash
# Builds everything and runs every test: the project's own tests and the
# golden suite, registered with CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh target/debug
cd target/debug
ctest --output-on-failure --timeout 600 -j "$(nproc)"
