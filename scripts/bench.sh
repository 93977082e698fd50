#!/usr/bin/env bash
# Builds target/release and prints the figures of docs/performance.md
# as table rows: the runner's per-case overhead and memory, the cost of
# capturing large output (against a two-pipe cat; a passing case and the
# failing report of a standard-output mismatch against the floor of keeping
# the bytes), and the start-up of a listing against a hello world built and
# linked as the suite is. Each figure compares a floor and a subject measured
# alternately in the same session.
#   scripts/bench.sh [CAPTURE_MIB [MISMATCH_MIB]]
#       default 256 MiB on each stream, and 512 MiB of standard output for
#       the failing report of a standard-output mismatch
set -euo pipefail
cd "$(dirname "$0")/.."
capture_mib=${1:-256}
mismatch_mib=${2:-512}
bash scripts/build.sh target/release -DCMAKE_BUILD_TYPE=Release -- \
  golden_bench golden_capture_bench golden_capture_floor_bench golden_output_writer golden_hello golden_vesk \
  >/dev/null
release=target/release

echo "## Per-case overhead: \`target/release/golden_bench\`"
"$release/golden_bench"

echo
echo "## Memory per case at 100k cases: \`target/release/golden_bench --memory 100000\`"
"$release/golden_bench" --memory 100000

echo
echo "## Capture against a two-pipe cat: \`target/release/golden_capture_bench $capture_mib 3\`"
"$release/golden_capture_bench" "$capture_mib" 3

echo
echo "## Capture against the floor of keeping the bytes (5 alternating rounds)"
# The table rows of docs/performance.md: the figure, the subject, the floor, the ratio
# (median of the per-round ratios) and the command that measures it.
floor_command="target/release/golden_capture_floor_bench --mib=$capture_mib --mismatch-mib=$mismatch_mib --rounds=5"
$floor_command --benchmark_format=json |
  python3 -c '
import json, sys
command = sys.argv[1]
runs = {run["name"].split("/")[0]: run for run in json.load(sys.stdin)["benchmarks"]}
for run in runs.values():
    if run.get("error_occurred"):
        sys.exit("golden_capture_floor_bench: " + run.get("error_message", "failed"))
def row(figure, subject, floor, ratio, unit, digits):
    print(f"| {figure} | {subject:.{digits}f} {unit} | {floor:.{digits}f} {unit} | {ratio:.{digits}f}× | `{command}` |")
def table(name, title):
    run = runs[name]
    label = run["label"]
    print()
    print(f"| {label} | {title} | floor | ratio | command |")
    print("|---|---:|---:|---:|---|")
    row("wall time", run["subject_s"], run["floor_s"], run["wall_ratio"], "s", 2)
    row("CPU time of the suite", run["subject_cpu_s"], run["floor_cpu_s"], run["cpu_ratio"], "s", 2)
    row("peak memory per captured byte", run["B_per_B"], run["floor_B_per_B"],
        run["B_per_B"] / run["floor_B_per_B"], "B", 3)
table("BM_CapturePassingCase", "passing case")
table("BM_StdoutMismatchReport", "failing report")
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
list_times=()
for round in $(seq 9); do
  # Alternate which side goes first, so that neither always follows the other.
  if ((round % 2 == 1)); then
    hello=$(batch_cpu "$release/golden_hello")
    list=$(batch_cpu "$release/golden_vesk" --list)
  else
    list=$(batch_cpu "$release/golden_vesk" --list)
    hello=$(batch_cpu "$release/golden_hello")
  fi
  hello_times+=("$hello")
  list_times+=("$list")
  ratios+=("$(awk -v a="$list" -v b="$hello" 'BEGIN { printf "%.3f", a / b }')")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
least() { printf '%s\n' "$@" | sort -g | head -n 1; }
per_start() { awk -v t="$1" 'BEGIN { printf "%.0f", t / 200 }'; }
echo "| figure | --list | hello world | ratio (median) | ratio (least) | command |"
echo "|---|---:|---:|---:|---:|---|"
echo "| CPU time per start | $(per_start "$(median "${list_times[@]}")") µs | $(per_start "$(median "${hello_times[@]}")") µs |" \
  "$(median "${ratios[@]}")× | $(least "${ratios[@]}")× | \`bash scripts/bench.sh\` |"

# Case files at scale: the suite listing and running many one-command case
# files (`$ true`, `? 0`), each count against a smaller one measured
# alternately, ROUNDS rounds, min/median/max of each. Whole-process CPU time
# (user + system, the tools' included: the same per case on both sides) from
# wait4, and the suite's peak resident memory from GNU time.
#   case_files_at_scale ROUNDS
case_files_at_scale() {
  local rounds=${1:-7}
  echo
  echo "## Case files at scale ($rounds alternating rounds, min / median / max)"
  python3 - "$release/golden_vesk" "$rounds" <<'PY'
import os, shutil, statistics, subprocess, sys, tempfile
suite, rounds = sys.argv[1], int(sys.argv[2])
work = tempfile.mkdtemp(prefix="golden-case-files-bench-")

def directory(count):
    path = os.path.join(work, str(count))
    os.mkdir(path)
    for i in range(count):
        with open(os.path.join(path, "c%05d.case" % i), "w") as f:
            f.write("$ true\n? 0\n")
    return path

def measure(args, case_files):
    env = dict(os.environ)
    env.pop("GOLDEN_CASE_FILES", None)
    if case_files:
        env["GOLDEN_CASE_FILES"] = case_files
    # The peak through GNU time, whose small process starts the suite: a
    # child forked from this interpreter would carry its size into the peak.
    peak_file = os.path.join(work, "peak")
    with open(os.devnull, "wb") as null:
        child = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", peak_file, suite] + args,
                                 stdout=null, stderr=null, env=env)
        _, status, usage = os.wait4(child.pid, 0)
    if status != 0:
        sys.exit("golden_vesk %s with %s ended with status %d" % (" ".join(args), case_files, status))
    with open(peak_file) as f:
        peak = int(f.read().split()[-1]) * 1024
    return usage.ru_utime + usage.ru_stime, peak

def alternate(a, b):
    pairs = []
    for round in range(rounds):
        first, second = (a, b) if round % 2 == 0 else (b, a)
        x = measure(*first)
        y = measure(*second)
        pairs.append((x, y) if round % 2 == 0 else (y, x))
    return pairs

def spread(values, scale, digits):
    return " / ".join("%.*f" % (digits, v * scale) for v in (min(values), statistics.median(values), max(values)))

try:
    dirs = {count: directory(count) for count in (200, 1000, 10000)}
    name_bytes = len("golden_file_c00000")
    print("| figure | subject | floor | ratio | rounds |")
    print("|---|---:|---:|---:|---:|")
    for count in (1000, 10000):
        pairs = alternate((["--list"], dirs[count]), (["--list"], None))
        cpu = [(s[0] - f[0]) / count for s, f in pairs]
        memory = [(s[1] - f[1]) / count - name_bytes for s, f in pairs]
        ratio = [s[0] / f[0] for s, f in pairs]
        print("| `--list` of %d case files: CPU per file beyond the nine cases' listing | %s µs | - | %s× (to the nine cases) | %d |"
              % (count, spread(cpu, 1e6, 1), spread(ratio, 1, 2), rounds))
        print("| `--list` of %d case files: peak memory per file beyond its %d-byte name | %s B | - | - | %d |"
              % (count, name_bytes, spread(memory, 1, 0), rounds))
    # Only the case files run (the filter), so the nine cases weigh on neither side.
    pairs = alternate((["golden_file_"], dirs[10000]), (["golden_file_"], dirs[200]))
    per_case = [(s[0] / 10000, f[0] / 200) for s, f in pairs]
    print("| run of 10,000 one-command case files against 200: CPU per case | %s µs | %s µs | %s× | %d |"
          % (spread([s for s, _ in per_case], 1e6, 0), spread([f for _, f in per_case], 1e6, 0),
             spread([s / f for s, f in per_case], 1, 3), rounds))
finally:
    shutil.rmtree(work)
PY
}

case_files_at_scale 7
