#!/usr/bin/env bash
# Builds the fuzz targets in fuzz/ with clang and libFuzzer under AddressSanitizer
# and UndefinedBehaviorSanitizer, then runs each for a short bounded time
# (FUZZ_SECONDS, 10 by default) from its seed corpus in fuzz/corpus/<target>.
# Fails on the first crash; the crashing input is left in target/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-10}
compiler=$(command -v clang++-14 || command -v clang++ || true)
if [[ -z $compiler ]]; then
  echo "fuzz: clang++ is not installed (scripts/install-deps.sh installs it)" >&2
  exit 1
fi
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
targets=()
for seeds in fuzz/corpus/*/; do targets+=("$(basename "$seeds")"); done
cmake -S . -B target/fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER="$compiler" -DGOLDEN_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build target/fuzz -j "$(nproc)" --target "${targets[@]}" >/dev/null
for seeds in fuzz/corpus/*/; do
  name=$(basename "$seeds")
  found=target/fuzz/corpus/$name
  mkdir -p "$found"
  echo "fuzz: $name for ${seconds}s"
  (cd target/fuzz && "./$name" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=0 "corpus/$name" "../../$seeds" 2>"$name.log") || {
    tail -40 "target/fuzz/$name.log" >&2
    echo "fuzz: $name crashed; the input is in target/fuzz" >&2
    exit 1
  }
done
echo "fuzz: no crashes"
