#!/usr/bin/env bash
# Builds target/release and prints the figures of the README's performance
# section: the runner's per-case overhead, the cost of capturing large output,
# and the start-up of a listing against a hello world built with the same
# flags. Each figure compares a floor and a subject measured alternately in
# the same session.
#   scripts/bench.sh [CAPTURE_MIB]    default 256 MiB on each stream
set -euo pipefail
cd "$(dirname "$0")/.."
capture_mib=${1:-256}
bash scripts/build.sh target/release -DCMAKE_BUILD_TYPE=Release -- \
  golden_bench golden_capture_bench golden_output_writer golden_hello golden_vesk >/dev/null
release=target/release

echo "## Per-case overhead"
"$release/golden_bench"

echo
echo "## Capture"
"$release/golden_capture_bench" "$capture_mib" 3

echo
echo "## Start-up: --list against hello world (200 starts per batch, 9 alternating batches)"
# CPU time (user + system) of the 200 processes of one batch, in microseconds;
# on a shared machine it moves far less than the wall clock.
batch_cpu() {
  local TIMEFORMAT='%3U %3S' spent
  spent=$( { time (for _ in $(seq 200); do "$@" >/dev/null; done) ; } 2>&1 )
  awk -v t="$spent" 'BEGIN { split(t, p, " "); printf "%.0f", (p[1] + p[2]) * 1e6 }'
}
ratios=()
hello_times=()
for _ in $(seq 9); do
  hello=$(batch_cpu "$release/golden_hello")
  list=$(batch_cpu "$release/golden_vesk" --list)
  hello_times+=("$hello")
  ratios+=("$(awk -v a="$list" -v b="$hello" 'BEGIN { printf "%.3f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "hello world: $(awk -v t="$(median "${hello_times[@]}")" 'BEGIN { printf "%.0f", t / 200 }') µs of CPU per start"
echo "--list: $(median "${ratios[@]}")× the hello world's CPU time"
