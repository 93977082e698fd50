#!/usr/bin/env bash
# Builds target/release and prints the figures of the README's performance
# section: the runner's per-case overhead, the cost of capturing large output
# (against a two-pipe cat, and a passing case against the floor of keeping
# the bytes), and the start-up of a listing against a hello world built with
# the same flags. Each figure compares a floor and a subject measured
# alternately in the same session.
#   scripts/bench.sh [CAPTURE_MIB]    default 256 MiB on each stream
set -euo pipefail
cd "$(dirname "$0")/.."
capture_mib=${1:-256}
bash scripts/build.sh target/release -DCMAKE_BUILD_TYPE=Release -- \
  golden_bench golden_capture_bench golden_capture_floor_bench golden_output_writer golden_hello golden_vesk \
  >/dev/null
release=target/release

echo "## Per-case overhead"
"$release/golden_bench"

echo
echo "## Capture"
"$release/golden_capture_bench" "$capture_mib" 3

echo
echo "## Capture: a passing case that checks standard error against the floor (5 alternating rounds)"
# The table rows of the README: the figure, the floor, the ratio (median of
# the per-round ratios) and the command that measures it.
floor_command="target/release/golden_capture_floor_bench --mib=$capture_mib --rounds=5"
$floor_command --benchmark_format=json |
  python3 -c '
import json, sys
command = sys.argv[1]
run = json.load(sys.stdin)["benchmarks"][0]
if run.get("error_occurred"):
    sys.exit("golden_capture_floor_bench: " + run.get("error_message", "failed"))
def row(figure, subject, floor, ratio, unit, digits):
    print(f"| {figure} | {subject:.{digits}f} {unit} | {floor:.{digits}f} {unit} | {ratio:.{digits}f}× | `{command}` |")
print("| figure | passing case | floor | ratio | command |")
print("|---|---:|---:|---:|---|")
row("wall time", run["subject_s"], run["floor_s"], run["wall_ratio"], "s", 2)
row("CPU time of the suite", run["subject_cpu_s"], run["floor_cpu_s"], run["cpu_ratio"], "s", 2)
row("peak memory per captured byte", run["B_per_B"], run["floor_B_per_B"],
    run["B_per_B"] / run["floor_B_per_B"], "B", 3)
' "$floor_command"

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
