#!/usr/bin/env bash
# Long fuzzing runs, outside CI: every target (or the ones named) for an hour
# each by default, from a seed libFuzzer chooses, keeping what it finds in
# target/fuzz-long/corpus between runs:
#   scripts/fuzz-long.sh [target...]
# FUZZ_SECONDS and FUZZ_SEED work as in scripts/fuzz.sh. A crashing input is
# left in target/fuzz; commit it to fuzz/corpus/<target> with the fix, so that
# every later run, CI's included, tries it.
set -euo pipefail
cd "$(dirname "$0")/.."
export FUZZ_SECONDS=${FUZZ_SECONDS:-3600}
export FUZZ_SEED=${FUZZ_SEED:-random}
export FUZZ_CORPUS=${FUZZ_CORPUS:-target/fuzz-long/corpus}
exec bash scripts/fuzz.sh "$@"
