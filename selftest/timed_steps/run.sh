#!/usr/bin/env bash
# The CI step runner (scripts/timed-steps.sh) with dummy steps: every step
# runs in order with its arguments, the table lists each with its seconds and
# a total; a failing step stops the run, is marked in the table printed so
# far, and its status is the runner's.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
runner=$here/../../scripts/timed-steps.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
printf 'echo "first ran"\n' >first.sh
printf 'sleep 1; echo "slow ran"\n' >slow.sh
printf 'echo "args: $*"\n' >args.sh
printf 'echo "bad ran"; exit 3\n' >bad.sh
problems=0
fail() {
  echo "$*" >&2
  problems=1
}
# expect_table OUTPUT ROW...: the table's rows, each "NAME" or "NAME  failed",
# in order after the header, then the total.
expect_table() {
  local output=$1 rows
  shift
  rows=$(sed -n '/^CI step times:$/,$p' <<<"$output" | tail -n +3 | grep '^  ' |
    sed -E 's/^  (.*[^ ]) +[0-9]+\.[0-9]( +failed)?$/\1\2/')
  if [[ $rows != "$(printf '%s\n' "$@" total)" ]]; then
    fail "expected the rows $* total, got:"$'\n'"$output"
  fi
}
seconds_of() { sed -n -E "s/^  $1 +([0-9]+)\.[0-9].*/\1/p" <<<"$2"; }

output=$(bash "$runner" first.sh slow.sh 'args.sh a b' 2>&1)
status=$?
((status == 0)) || fail "a run whose steps pass ended with status $status"
grep -qx 'first ran' <<<"$output" && grep -qx 'slow ran' <<<"$output" && grep -qx 'args: a b' <<<"$output" ||
  fail "a step did not run, or not with its arguments:"$'\n'"$output"
expect_table "$output" first.sh slow.sh 'args.sh a b'
slow=$(seconds_of slow.sh "$output")
total=$(seconds_of total "$output")
[[ -n $slow && $slow -ge 1 && -n $total && $total -ge $slow ]] ||
  fail "the step that sleeps a second took '$slow' s of a total of '$total' s:"$'\n'"$output"

output=$(bash "$runner" first.sh bad.sh slow.sh 2>&1)
status=$?
((status == 3)) || fail "a run whose second step fails with 3 ended with status $status"
grep -qx 'slow ran' <<<"$output" && fail "a step after the failed one ran:"$'\n'"$output"
expect_table "$output" first.sh 'bad.sh  failed'
grep -qx 'the step bad.sh failed with status 3' <<<"$output" || fail "the failure is not named:"$'\n'"$output"
exit "$problems"
