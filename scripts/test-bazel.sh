#!/usr/bin/env bash
# CI: the CMake-built suite as a sharded test of another build system. A
# throw-away workspace wraps target/debug/golden_vesk in an sh_test with
# shard_count = 3 (no second build description: the test only runs the
# executable), runs it offline with Debian's Bazel, and checks that every case
# ran in exactly one shard and appears in exactly one shard's test.xml (the
# JUnit file the runner writes to XML_OUTPUT_FILE).
#   scripts/test-bazel.sh [BUILD_DIR]    (default target/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-target/debug}
bash scripts/install-deps.sh bazel
bash scripts/build.sh "$build" -- golden_vesk vesk >/dev/null
suite=$(cd "$build" && pwd)/golden_vesk

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Debian's rules_cc does not match this Bazel: a local one that forwards to
# the native rules stands in for it.
mkdir -p "$work/rules_cc/cc"
touch "$work/rules_cc/WORKSPACE" "$work/rules_cc/BUILD" "$work/rules_cc/cc/BUILD"
cat >"$work/rules_cc/cc/defs.bzl" <<'BZL'
"""The C++ rules, forwarded to Bazel's native ones."""

def cc_binary(**attrs):
    native.cc_binary(**attrs)

def cc_library(**attrs):
    native.cc_library(**attrs)

def cc_test(**attrs):
    native.cc_test(**attrs)

def cc_proto_library(**attrs):
    native.cc_proto_library(**attrs)

def cc_toolchain(**attrs):
    native.cc_toolchain(**attrs)

def cc_toolchain_suite(**attrs):
    native.cc_toolchain_suite(**attrs)
BZL

# Coverage tools Bazel would download; nothing here measures coverage.
mkdir -p "$work/remote_coverage_tools"
touch "$work/remote_coverage_tools/WORKSPACE"
cat >"$work/remote_coverage_tools/BUILD" <<'BZL'
package(default_visibility = ["//visibility:public"])

filegroup(name = "coverage_report_generator")

filegroup(name = "lcov_merger")
BZL

mkdir -p "$work/workspace"
touch "$work/workspace/WORKSPACE"
cat >"$work/workspace/BUILD" <<'BZL'
sh_test(
    name = "golden_vesk",
    srcs = ["golden_vesk.sh"],
    shard_count = 3,
)
BZL
# The test only starts the suite that CMake built; sandbox homes go into the
# test's own temporary directory, and a failure explains itself.
cat >"$work/workspace/golden_vesk.sh" <<SH
#!/usr/bin/env bash
export TMPDIR="\$TEST_TMPDIR" GOLDEN_EXPLAIN=1
exec $(printf '%q' "$suite") --test-threads 2
SH
chmod +x "$work/workspace/golden_vesk.sh"

status=0
(
  cd "$work/workspace"
  bazel --batch --output_user_root="$work/bazel-root" test //:golden_vesk \
    --override_repository=rules_java=/usr/share/bazel/rules/java \
    --override_repository=platforms=/usr/share/bazel/platforms \
    --override_repository=rules_cc="$work/rules_cc" \
    --override_repository=remote_coverage_tools="$work/remote_coverage_tools" \
    --test_output=errors --noshow_progress
) >"$work/bazel.log" 2>&1 || status=$?
if ((status != 0)); then
  cat "$work/bazel.log"
  echo "test-bazel: the sharded test failed (status $status)" >&2
  exit 1
fi

logs="$work/workspace/bazel-testlogs/golden_vesk"
cases=$("$suite" --list --format terse | sed -n 's/: test$//p')
failed=0
for name in $cases; do
  ran=$(cat "$logs"/shard_*_of_3/test.log | grep -c -x "test $name \.\.\. ok" || true)
  listed=$(cat "$logs"/shard_*_of_3/test.xml | grep -o "name=\"$name\"" | wc -l)
  if [[ $ran != 1 || $listed != 1 ]]; then
    echo "test-bazel: $name ran $ran times and is in $listed test.xml files, not once" >&2
    failed=1
  fi
done
for shard in 1 2 3; do
  if ! grep -q '<testsuite name="golden_vesk"' "$logs/shard_${shard}_of_3/test.xml"; then
    echo "test-bazel: shard $shard's test.xml is not the runner's JUnit document" >&2
    failed=1
  fi
done
if ((failed != 0)); then
  cat "$logs"/shard_*_of_3/test.log
  exit 1
fi
echo "test-bazel: $(wc -w <<<"$cases") cases, each run once over 3 shards and listed in test.xml"
