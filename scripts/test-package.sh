#!/usr/bin/env bash
# CI: the runner as a package. Installs a build of the runner into a
# throw-away prefix, then configures, builds and runs a throw-away consumer
# project against it: cases written with GOLDEN_CASE, linked with the runner's
# main, and registered with CTest by golden_discover_cases.
#   scripts/test-package.sh [BUILD_DIR]    (default target/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-target/debug}
bash scripts/build.sh "$build"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

mkdir "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(golden_consumer LANGUAGES CXX)
find_package(golden_runner 0.1 CONFIG REQUIRED)
add_executable(consumer_suite cases.cpp)
target_link_libraries(consumer_suite PRIVATE golden::runner golden::runner_main)
enable_testing()
golden_discover_cases(TARGET consumer_suite LABELS consumer TIMEOUT 60)
CMAKE
cat >"$work/consumer/cases.cpp" <<'CPP'
// A suite of another project: two cases, registered by their markers; main is the runner's.
#include <span>
#include <string>
#include <vector>

#include "runner/cases/case_markers.hpp"
#include "runner/cases/check.hpp"
#include "runner/cases/suite_cases.hpp"

GOLDEN_CASE(adds_up) { golden::check_eq(2 + 2, 4, "arithmetic"); }

GOLDEN_CASE(keeps_text) { golden::check(std::string("golden").size() == 6, "the word has six letters"); }

std::span<const golden::CaseDescriptor> golden::suite_cases() {
    static const std::vector<golden::CaseDescriptor> cases =
        golden::marked_registry(golden::sites_marked_in_this_file(), "cases.cpp", golden::CaseKind::Unit);
    return cases;
}
CPP

cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer/build" >/dev/null

output=$("$work/consumer/build/consumer_suite")
grep -q "^test result: ok. 2 passed; 0 failed;" <<<"$output" || {
  echo "the consumer suite did not pass both cases:" >&2
  echo "$output" >&2
  exit 1
}

cd "$work/consumer/build"
listed=$(ctest -N)
for name in consumer_suite.adds_up consumer_suite.keeps_text; do
  grep -q ": $name\$" <<<"$listed" || {
    echo "ctest -N does not list $name:" >&2
    echo "$listed" >&2
    exit 1
  }
done
ctest --output-on-failure -L consumer
echo "package check passed: the consumer project built against the installed golden_runner and ran"
