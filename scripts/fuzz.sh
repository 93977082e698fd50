#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang and libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each for a bounded time from its
# committed corpus in fuzz/corpus/<target>:
#   scripts/fuzz.sh [target...]
# FUZZ_SECONDS  seconds per target (60 by default)
# FUZZ_JOBS     how many targets run at once (one per processor by default)
# FUZZ_SEED     libFuzzer's seed (1 by default, so that a run repeats: the same
#               corpus and seed try the same inputs in the same order);
#               "random" lets libFuzzer choose one
# FUZZ_CORPUS   where new inputs are kept; emptied first unless it is set, so
#               that nothing from an earlier run changes this one
# Fails on the first crash; the crashing input is left in target/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
jobs=${FUZZ_JOBS:-$(nproc)}
seed=${FUZZ_SEED:-1}
compiler=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z $compiler ]]; then
  echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
targets=("$@")
if ((${#targets[@]} == 0)); then
  for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
fi
for name in "${targets[@]}"; do
  if [[ ! -d fuzz/corpus/$name ]]; then
    echo "fuzz: no target $name (its corpus would be fuzz/corpus/$name)" >&2
    exit 1
  fi
done
seed_option=()
if [[ $seed != random ]]; then seed_option=(-seed="$seed"); fi
cmake -S . -B target/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" -DGOLDEN_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build target/fuzz -j "$(nproc)" --target "${targets[@]}" >/dev/null
# One target: its new inputs kept apart from the committed corpus, its log in
# target/fuzz/<target>.log.
fuzz_one() {
  local name=$1 found
  if [[ -n ${FUZZ_CORPUS:-} ]]; then
    found=$(realpath -m "$FUZZ_CORPUS/$name")
  else
    found=$PWD/target/fuzz/corpus/$name
    rm -rf "$found"
  fi
  mkdir -p "$found"
  echo "fuzz: $name for ${seconds}s, seed $seed"
  (cd target/fuzz && "./$name" "${seed_option[@]}" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "$found" "../../fuzz/corpus/$name" 2>"$name.log")
}

# The targets run side by side, one per processor, each for its full time.
declare -A running=()
crashed=()
reap_one() {
  local pid
  if wait -n -p pid; then :; else crashed+=("${running[$pid]}"); fi
  unset "running[$pid]"
}
for name in "${targets[@]}"; do
  while ((${#running[@]} >= jobs)); do reap_one; done
  fuzz_one "$name" &
  running[$!]=$name
done
while ((${#running[@]} > 0)); do reap_one; done
for name in "${crashed[@]}"; do
  tail -40 "target/fuzz/$name.log" >&2
  echo "fuzz: $name crashed; the input is in target/fuzz (commit it to fuzz/corpus/$name with the fix)" >&2
done
if ((${#crashed[@]} > 0)); then exit 1; fi
echo "fuzz: no crashes"
