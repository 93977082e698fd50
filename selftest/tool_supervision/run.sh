#!/usr/bin/env bash
# What a run starts besides its cases, seen by strace: a suite linked with
# the runner alone (golden_fixture) running one passing case makes no child
# subreaper, forks nothing and opens no socket pair, its case threads being
# all it clones; the golden suite running one case that starts a tool does
# all three, for the guard and the adoption of what leaves the tool's group.
#   run.sh STRACE FIXTURE SUITE
# Exits 77 (skipped) where the system refuses to trace.
set -uo pipefail
strace=$1 fixture=$2 suite=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! "$strace" -f -o /dev/null -e trace=none true 2>/dev/null; then
  echo "strace cannot trace processes here"
  exit 77
fi
problems=0
fail() {
  echo "$*" >&2
  problems=1
}

# trace NAME PROGRAM ARGS...: the calls that start processes and the guard's
# connection, in $work/NAME, the program's output in $work/NAME.out.
trace() {
  local name=$1
  shift
  "$strace" -f -qq -o "$work/$name" -e trace=prctl,fork,vfork,clone,clone3,socketpair "$@" \
    >"$work/$name.out" 2>&1
}

# A new process rather than a thread: a clone without CLONE_THREAD, or fork.
new_processes() { grep -E '(^|[ ])(v?fork|clone3?)\(' "$1" | grep -v 'CLONE_THREAD' || true; }

trace fixture "$fixture" passing::quiet --exact
status=$?
if ((status != 0)) || ! grep -q '^test passing::quiet \.\.\. ok$' "$work/fixture.out"; then
  fail "golden_fixture did not run its one passing case (status $status): $(cat "$work/fixture.out")"
fi
if grep -q 'PR_SET_CHILD_SUBREAPER' "$work/fixture"; then
  fail "golden_fixture made itself a child subreaper: $(grep 'PR_SET_CHILD_SUBREAPER' "$work/fixture")"
fi
if grep -q 'socketpair(' "$work/fixture"; then
  fail "golden_fixture opened a socket pair: $(grep 'socketpair(' "$work/fixture")"
fi
if [[ -n $(new_processes "$work/fixture") ]]; then
  fail "golden_fixture started a process: $(new_processes "$work/fixture")"
fi
if ! grep -q 'CLONE_THREAD' "$work/fixture"; then
  fail "the trace of golden_fixture shows no case thread either; is the trace complete?"
fi

trace suite "$suite" golden_list_empty --exact
status=$?
if ((status != 0)) || ! grep -q '^test golden_list_empty \.\.\. ok$' "$work/suite.out"; then
  fail "golden_vesk did not run golden_list_empty (status $status): $(cat "$work/suite.out")"
fi
if ! grep -q 'PR_SET_CHILD_SUBREAPER, 1' "$work/suite"; then
  fail "golden_vesk did not adopt its tools' orphans before its tool ran"
fi
if ! grep -q 'socketpair(AF_UNIX, SOCK_SEQPACKET' "$work/suite"; then
  fail "golden_vesk opened no connection to a guard"
fi
# The guard is forked (a copy of the suite, no shared memory); the tool is
# spawned (sharing memory until its exec).
if ! new_processes "$work/suite" | grep -v 'CLONE_VM' | grep -q .; then
  fail "golden_vesk forked no guard: $(new_processes "$work/suite")"
fi

if ((problems != 0)); then
  echo "--- golden_fixture's trace" >&2
  cat "$work/fixture" >&2
  exit 1
fi
