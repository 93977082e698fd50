#!/usr/bin/env bash
# CI: the runner and the golden toolkit as a package. Installs a build into a
# throw-away prefix, then builds against it and runs:
# - a throw-away consumer project: cases written with GOLDEN_CASE, linked with
#   the runner's main, and registered with CTest by golden_discover_cases;
# - that the installed headers and libraries name nothing of golden_vesk's
#   own tool (vesk, its variables, its sandbox settings);
# - the example suite in examples/ (common command-line tools against golden
#   files and a case file, and case files for its own tool tally, described
#   to the toolkit by the suite's profile), once with CMake's find_package, its cases in a
#   static library linked by golden_link_cases, and once with pkg-config;
#   each build must list every case of the sources and pass them all.
#   scripts/test-package.sh [BUILD_DIR]    (default target/debug)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-target/debug}
bash scripts/install-deps.sh
# Only what the package installs.
bash scripts/build.sh "$build" -- golden_runner golden_runner_main golden_thread_interception \
  golden_suite_support golden_case_files

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null

# Every installed header lives under include/golden and compiles on its own
# against the prefix: nothing it includes was left out. (One compiler per
# core; each header that does not compile is named.)
installed_includes=$(cd "$work/prefix/include" && ls)
[[ $installed_includes == golden ]] || {
  echo "the package installs include/ entries other than golden: $installed_includes" >&2
  exit 1
}
find "$work/prefix/include" -name '*.hpp' -print0 |
  xargs -0 -n 1 -P "$(nproc)" bash -c '
    g++ -std=c++20 -fsyntax-only -I"$1" -include "$2" -x c++ /dev/null || {
      echo "an installed header does not compile on its own: $2" >&2
      exit 1
    }' check-header "$work/prefix/include" || exit 1

# The package serves every project: its headers and libraries name nothing
# of golden_vesk's own tool (the word vesk, its variables VESK_*, ZEB_HOME,
# its sandbox settings .claude). The libraries are searched without their
# debug information, which records the directories they were built in.
# find_vesk_names DIR: prints the files under DIR that name one.
find_vesk_names() {
  local scan
  scan=$(mktemp -d "$work/scan.XXXXXX")
  cp -R "$1"/. "$scan"
  find "$scan" -type f \( -name '*.a' -o -name '*.o' \) -exec objcopy --strip-debug {} \;
  grep -r -l -a -i -E 'vesk|zeb_home|[.]claude' "$scan" | sed "s|^$scan/||" || true
}
for part in include lib; do
  named=$(find_vesk_names "$work/prefix/$part")
  [[ -z $named ]] || {
    echo "the installed package names golden_vesk's own tool, variables or settings in $part/:" >&2
    echo "$named" >&2
    exit 1
  }
done

mkdir "$work/consumer"
cat >"$work/consumer/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.25)
project(golden_consumer LANGUAGES CXX)
find_package(golden_runner 2.0 CONFIG REQUIRED)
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

#include "golden/runner/cases/case_markers.hpp"
#include "golden/runner/cases/check.hpp"
#include "golden/runner/cases/suite_cases.hpp"

GOLDEN_CASE(adds_up) { golden::check_eq(2 + 2, 4, "arithmetic"); }

GOLDEN_CASE(keeps_text) { golden::check(std::string("golden").size() == 6, "the word has six letters"); }

std::span<const golden::CaseDescriptor> golden::suite_cases() {
    static const std::vector<golden::CaseDescriptor> cases =
        golden::marked_registry(golden::sites_marked_in_this_file(), "cases.cpp", golden::CaseKind::Unit);
    return cases;
}
CPP

cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/consumer/build" -j "$(nproc)" >/dev/null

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
cd - >/dev/null

# The example suite. Its cases: one per GOLDEN_CASE marker in its sources and
# one per case file; a build that lost some lists fewer.
examples=$PWD/examples
marked=$(cat "$examples"/*.cpp | grep -c '^GOLDEN_CASE(')
case_files=$(find "$examples/cases" -name '*.case' | wc -l)
expected=$((marked + case_files))

# check_example_suite NAME EXECUTABLE: lists and runs the built example suite.
check_example_suite() {
  local name=$1 suite=$2 listed output
  listed=$("$suite" --list --format terse | grep -c ': test$' || true)
  if ((listed != expected)); then
    echo "the example suite built with $name lists $listed cases, the sources hold $expected:" >&2
    "$suite" --list >&2
    exit 1
  fi
  output=$(env -u GOLDEN_APPROVE "$suite") || {
    echo "the example suite built with $name failed:" >&2
    echo "$output" >&2
    exit 1
  }
  grep -q "^test result: ok. $expected passed; 0 failed;" <<<"$output" || {
    echo "the example suite built with $name did not pass its $expected cases:" >&2
    echo "$output" >&2
    exit 1
  }
  # The case file of the example's own tool, which its profile describes.
  grep -q "^test golden_file_tally_counts \.\.\. ok$" <<<"$output" || {
    echo "the example suite built with $name did not run the case file of its tool tally:" >&2
    echo "$output" >&2
    exit 1
  }
}

cmake -S "$examples" -B "$work/examples-cmake" -DCMAKE_PREFIX_PATH="$work/prefix" >/dev/null
cmake --build "$work/examples-cmake" -j "$(nproc)" >/dev/null
check_example_suite "CMake" "$work/examples-cmake/cli_tools_suite"
(cd "$work/examples-cmake" && env -u GOLDEN_APPROVE ctest --output-on-failure -L examples >/dev/null) || {
  echo "the example suite's CTest tests failed" >&2
  exit 1
}

pkg_config_dir=$(dirname "$(find "$work/prefix" -name golden_runner.pc)")
export PKG_CONFIG_PATH=$pkg_config_dir
version=$(pkg-config --modversion golden_case_files)
[[ $version == 2.0.0 ]] || { echo "pkg-config reports version $version of golden_case_files" >&2; exit 1; }
mkdir "$work/examples-pkg-config"
tally=$work/examples-pkg-config/tally
g++ -std=c++20 "$examples/tally/tally.cpp" -o "$tally"
# shellcheck disable=SC2046  # the flags are words
g++ -std=c++20 $(pkg-config --cflags golden_case_files) -DGOLDEN_EXAMPLES_DIR="\"$examples\"" \
  -DTALLY_PATH="\"$tally\"" \
  "$examples"/*.cpp $(pkg-config --libs golden_case_files) -o "$work/examples-pkg-config/cli_tools_suite"
check_example_suite "pkg-config" "$work/examples-pkg-config/cli_tools_suite"

echo "package check passed: the consumer project and the example suite ($expected cases) built against" \
  "the installed package with CMake and pkg-config and ran"
