#!/usr/bin/env bash
# Runs CI steps one after another and prints how long each took:
#   scripts/timed-steps.sh 'STEP [ARGS...]'...
# Each argument is a script and its arguments (words separated by blanks),
# run with bash. At the end, and also when a step fails (then the later steps
# do not run), a table of the steps that ran and their seconds goes to
# standard output; the exit status is that of the failed step, else 0.
set -uo pipefail

names=()
seconds=()
failed_step=
started_run=${EPOCHREALTIME/[^0-9]/}

# Microseconds as seconds with one decimal.
in_seconds() { printf '%d.%d' $(($1 / 1000000)) $(($1 % 1000000 / 100000)); }

print_table() {
  local i
  echo
  echo "CI step times:"
  printf '  %-40s %9s\n' step seconds
  for i in "${!names[@]}"; do
    printf '  %-40s %9s%s\n' "${names[$i]}" "$(in_seconds "${seconds[$i]}")" \
      "$([[ $i == "$failed_step" ]] && echo '  failed')"
  done
  printf '  %-40s %9s\n' total "$(in_seconds $((${EPOCHREALTIME/[^0-9]/} - started_run)))"
}

for step in "$@"; do
  read -ra words <<<"$step"
  started=${EPOCHREALTIME/[^0-9]/}
  bash "${words[@]}"
  status=$?
  names+=("$step")
  seconds+=($((${EPOCHREALTIME/[^0-9]/} - started)))
  if ((status != 0)); then
    failed_step=$((${#names[@]} - 1))
    print_table
    echo "the step $step failed with status $status" >&2
    exit "$status"
  fi
done
print_table
