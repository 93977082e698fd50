#!/usr/bin/env bash
# Builds target/release and prints the figures of docs/performance.md
# as table rows: the runner's per-case overhead and memory, the cost of
# capturing large output (against a two-pipe cat; a passing case and the
# failing report of a standard-output mismatch, run by the suite's executable,
# against the floor of keeping the bytes), and the start-up of a listing
# against a hello world linked exactly as the suite is. Each figure compares a
# floor and a subject measured alternately in the same session, and shows its
# median, its least and greatest value, and the number of rounds.
#   scripts/bench.sh [CAPTURE_MIB [MISMATCH_MIB]]
#       default 256 MiB on each stream, and 512 MiB of standard output for
#       the failing report of a standard-output mismatch
set -euo pipefail
cd "$(dirname "$0")/.."
capture_mib=${1:-256}
mismatch_mib=${2:-512}
bash scripts/build.sh target/release -DCMAKE_BUILD_TYPE=Release -- \
  golden_bench golden_capture_bench golden_output_writer golden_hello golden_vesk \
  golden_alternating_bench golden_capture_floor vesk \
  >/dev/null
release=target/release

# The two case files of the end-to-end capture figures, in
# $release/bench_cases: a passing case (any standard output, the standard
# error ending in the marker line END, status 0) and a standard-output
# mismatch (output where none is expected).
capture_cases() {
  mkdir -p "$release/bench_cases"
  printf '%s\n' "\$ golden_output_writer $capture_mib marker" '> [...]' '! [...]' '! END' '? 0' \
    >"$release/bench_cases/capture_pass.case"
  printf '%s\n' "\$ golden_output_writer $mismatch_mib stdout" '? 0' >"$release/bench_cases/capture_mismatch.case"
}

echo "## Per-case overhead: \`target/release/golden_bench\`"
"$release/golden_bench"

echo
echo "## Memory per case at 100k cases: \`target/release/golden_bench --memory 100000\`"
"$release/golden_bench" --memory 100000

echo
echo "## Capture against a two-pipe cat: \`target/release/golden_capture_bench $capture_mib 7\`"
"$release/golden_capture_bench" "$capture_mib" 7

echo
echo "## Capture end to end against the floor of keeping the bytes"
# The suite's own executable runs a golden case file whose command is the
# writer (with its sandbox, its guard and its report), against a program
# that only spawns the writer, reads both pipes and keeps the bytes. The case
# files are written into the build directory, so that the command beside
# each row runs as printed.
capture_cases
# The case files' commands run in their sandbox: the writer is found on PATH
# by an absolute directory.
tools=$(pwd)/$release
capture_common="env GOLDEN_CASE_FILES=$release/bench_cases PATH=\$PWD/$release:\$PATH $release/golden_alternating_bench --rounds=7"
echo
echo "Passing case, $capture_mib MiB on each stream:"
echo
passing_command="$capture_common --bytes=$((capture_mib * 2 * 1048576)) $release/golden_vesk --exact golden_file_capture_pass --vs $release/golden_capture_floor golden_output_writer $capture_mib marker"
GOLDEN_CASE_FILES=$release/bench_cases PATH=$tools:$PATH "$release/golden_alternating_bench" --rounds=7 \
  --bytes=$((capture_mib * 2 * 1048576)) --command="$passing_command" \
  "$release/golden_vesk" --exact golden_file_capture_pass \
  --vs "$release/golden_capture_floor" golden_output_writer "$capture_mib" marker
echo
echo "Failing report of a standard-output mismatch, $mismatch_mib MiB of standard output:"
echo
failing_command="$capture_common --subject-status=101 --bytes=$((mismatch_mib * 1048576)) $release/golden_vesk --exact golden_file_capture_mismatch --vs $release/golden_capture_floor --show=1048576 golden_output_writer $mismatch_mib stdout"
GOLDEN_CASE_FILES=$release/bench_cases PATH=$tools:$PATH "$release/golden_alternating_bench" --rounds=7 \
  --subject-status=101 --bytes=$((mismatch_mib * 1048576)) --command="$failing_command" \
  "$release/golden_vesk" --exact golden_file_capture_mismatch \
  --vs "$release/golden_capture_floor" --show=1048576 golden_output_writer "$mismatch_mib" stdout

echo
echo "## The runner's share of a tool call: 200 one-command case files against 200 bare calls"
# The suite runs 200 case files, each one call of the stand-in tool in its
# own sandbox home (`$ vesk list`, its one line of standard error, `? 0`),
# guarded and compared; the floor starts the same program 200 times with
# posix_spawn, reads both pipes and waits. The tool's own time is on both
# sides alike, so what is left per call is the runner's share. Both see an
# empty home, and both make one call at a time: two processes at once on a
# small machine each take more CPU time, which is no cost of the runner's.
mkdir -p "$release/bench_tool_calls" "$release/bench_tool_home"
for ((i = 0; i < 200; ++i)); do
  printf '%s\n' '$ vesk list' '! No online listeners. Pass --all to include offline.' '? 0' >"$release/bench_tool_calls/call_$(printf %03d "$i").case"
done
calls_command="env HOME=\$PWD/$release/bench_tool_home VESK_BINARY=\$PWD/$release/vesk GOLDEN_CASE_FILES=$release/bench_tool_calls $release/golden_alternating_bench --rounds=9 --calls=200 $release/golden_vesk --test-threads 1 golden_file_call_ --vs $release/golden_capture_floor --repeat=200 $release/vesk list"
HOME=$tools/bench_tool_home VESK_BINARY=$tools/vesk GOLDEN_CASE_FILES=$release/bench_tool_calls \
  "$release/golden_alternating_bench" --rounds=9 --calls=200 --command="$calls_command" \
  "$release/golden_vesk" --test-threads 1 golden_file_call_ --vs "$release/golden_capture_floor" --repeat=200 "$release/vesk" list

echo
echo "## Start-up: --list against hello world linked alike (200 starts per round, 9 alternating rounds)"
# Both executables are linked alike (checked here, and by the CTest test
# startup_floor_linked_alike); each process is started by posix_spawn and
# reaped by wait4, with no shell between.
bash scripts/check-linked-alike.sh "$release/golden_vesk" "$release/golden_hello" >/dev/null
startup_command="$release/golden_alternating_bench --rounds=9 --starts=200 $release/golden_vesk --list --vs $release/golden_hello"
"$release/golden_alternating_bench" --rounds=9 --starts=200 --command="$startup_command" \
  "$release/golden_vesk" --list --vs "$release/golden_hello"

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
