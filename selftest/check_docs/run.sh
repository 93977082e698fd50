#!/usr/bin/env bash
# The example checker (scripts/check-docs.sh) against one broken example of
# each kind: each must be found, named by its file and line, with what is
# wrong; the same examples, unbroken, must pass.
#   selftest/check_docs/run.sh BUILD_DIR
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
checker=$here/../../scripts/check-docs.sh
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
problems=0
fail() {
  echo "$*" >&2
  problems=1
}
fence='```'

# expect_fault NAME LINE FRAGMENT: NAME.md (written before) fails the check
# with a fault at LINE whose text holds FRAGMENT.
expect_fault() {
  local name=$1 line=$2 fragment=$3 output status
  output=$(bash "$checker" "$build" "$work/$name.md" 2>&1)
  status=$?
  ((status == 1)) || fail "$name: the check ended with status $status, not 1:"$'\n'"$output"
  grep -F -- "$name.md:$line: " <<<"$output" | grep -qF -- "$fragment" ||
    fail "$name: no fault at line $line saying '$fragment':"$'\n'"$output"
}

# Each broken example beside its unbroken twin: the twins together must pass.
good=$work/good.md
: >"$good"
example() { # NAME LANGUAGE BROKEN GOOD
  printf '# %s\n\n%s%s\n%s\n%s\n' "$1" "$fence" "$2" "$3" "$fence" >"$work/$1.md"
  printf '%s%s\n%s\n%s\n\n' "$fence" "$2" "$4" "$fence" >>"$good"
}

example cpp_suite 'cpp suite' \
  'GOLDEN_CASE(golden_docs_stale) {
    SandboxHome home = make_sandbox_home();
    Command command = tool_command(home.path());
    CommandOutput out = run_checked(command, "failed");
}' \
  'GOLDEN_CASE(golden_docs_stale) {
    SandboxHome home = make_sandbox_home();
    Command command = tool_command(home.path());
    CommandOutput out = run_tool(command, "failed");
}'
expect_fault cpp_suite 3 'does not compile'

example cpp_body 'cpp body' \
  'golden::suite::Command command;
command.timeout = std::chrono::seconds(1);' \
  'golden::suite::Command command;
command.time_limit = std::chrono::seconds(1);'
expect_fault cpp_body 3 'does not compile'

example cpp_file cpp \
  '#include <golden/runner/cases/case_markers.hpp>
GOLDEN_CASE(adds_up) { golden::check_eq(2 + 2, 4, "arithmetic"); }' \
  '#include <golden/runner/cases/case_markers.hpp>
#include <golden/runner/cases/check.hpp>
GOLDEN_CASE(adds_up) { golden::check_eq(2 + 2, 4, "arithmetic"); }'
expect_fault cpp_file 3 'does not compile'

example case_syntax case \
  '$ ls [..]
? 0' \
  '$ ls
? 0'
expect_fault case_syntax 3 'not passing as written'

example case_output case \
  '$ vesk stop nosuchid
! STOPPED:someoneelse
? 0' \
  '$ vesk stop nosuchid
! STOPPED:nosuchid
? 0'
expect_fault case_output 3 'not passing as written'

example case_approve 'case approve' \
  '$ vesk list
& 0' \
  '$ vesk list'
expect_fault case_approve 3 'not recorded'

example sh_syntax sh \
  'if target/debug/golden_vesk --list; then' \
  'if target/debug/golden_vesk --list; then :; fi'
expect_fault sh_syntax 3 'does not parse'

example sh_option sh \
  'target/debug/golden_vesk --no-such-option' \
  'target/debug/golden_vesk --show-output'
expect_fault sh_option 4 'has no option --no-such-option'

example sh_script sh \
  'bash scripts/run-golden-suite.sh' \
  'bash scripts/run-golden.sh'
expect_fault sh_script 4 'there is no script scripts/run-golden-suite.sh'

example sh_program sh \
  'target/release/golden_benchmark --memory 10' \
  'target/release/golden_bench --memory 10'
expect_fault sh_program 4 'builds golden_benchmark'

example sh_variable sh \
  'GOLDEN_SLOWEST_CASES=2 target/debug/golden_vesk' \
  'GOLDEN_SLOWEST=2 target/debug/golden_vesk'
expect_fault sh_variable 4 'GOLDEN_SLOWEST_CASES is read nowhere'

example sh_run 'sh run' \
  'target/debug/golden_vesk --format json' \
  'target/debug/golden_vesk -q --exact golden_setup'
expect_fault sh_run 3 'ended with status 101'

example cmake cmake \
  'golden_discover_tests(TARGET my_suite)
target_link_libraries(my_suite PRIVATE golden::runner_mains)' \
  'golden_discover_cases(TARGET my_suite)
target_link_libraries(my_suite PRIVATE golden::runner_main)'
expect_fault cmake 4 'no CMake command golden_discover_tests'
expect_fault cmake 5 'no target golden::runner_mains'

# The text around the blocks, and the fences themselves.
printf '# prose\n\nSet `GOLDEN_NO_SUCH_VARIABLE` to see.\n' >"$work/prose_variable.md"
expect_fault prose_variable 3 'GOLDEN_NO_SUCH_VARIABLE is found nowhere'
printf '# prose\n\nOpen `runner/no_such_folder/x.cpp`.\n' >"$work/prose_path.md"
expect_fault prose_path 3 'the path runner/no_such_folder/x.cpp does not exist'
printf '# prose\n\n| option | what |\n|---|---|\n| `--test-threads N`, `--jobs N` | cases at once |\n' >"$work/prose_option.md"
expect_fault prose_option 5 'golden_vesk has no option --jobs'
printf '# prose\n\nOpen `runner/platform/no_such_*.cpp`.\n' >"$work/prose_pattern.md"
expect_fault prose_pattern 3 'the pattern runner/platform/no_such_*.cpp matches no file'
printf '# prose\n\nSee [there](prose_path.md#no-such-heading).\n' >"$work/prose_anchor.md"
expect_fault prose_anchor 3 'names no heading'
printf '# prose\n\nSee [there](no_such_file.md).\n' >"$work/prose_link.md"
expect_fault prose_link 3 'leads to no file'
printf '# fence\n\n%s\nmake it so\n%s\n' "$fence" "$fence" >"$work/no_language.md"
expect_fault no_language 3 'a fence without a language'
printf '# fence\n\n%sbash\nmake it so\n%s\n' "$fence" "$fence" >"$work/unknown_language.md"
expect_fault unknown_language 3 "an unknown fence 'bash'"
printf '# indented\n\nRun it:\n\n    target/debug/golden_vesk --no-such-option\n' >"$work/indented.md"
expect_fault indented 5 'an indented code block'
printf '# a list\n\n- an item\n\n    that goes on\n' >"$work/list.md"
output=$(bash "$checker" "$build" "$work/list.md" 2>&1) || fail "a list item's continuation was taken for code:"$'\n'"$output"

output=$(bash "$checker" "$build" "$good" 2>&1)
status=$?
((status == 0)) || fail "the unbroken examples did not pass (status $status):"$'\n'"$output"
exit "$problems"
