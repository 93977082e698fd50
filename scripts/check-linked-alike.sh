#!/usr/bin/env bash
# Checks that two ELF executables are linked alike for a start-up comparison:
# the same type (position-dependent EXEC or position-independent DYN) and the
# same shared libraries needed, in the same order.
#   scripts/check-linked-alike.sh SUBJECT FLOOR
set -euo pipefail
if (($# != 2)); then
  echo "usage: scripts/check-linked-alike.sh SUBJECT FLOOR" >&2
  exit 2
fi
command -v readelf >/dev/null || { echo "check-linked-alike: readelf is not installed" >&2; exit 2; }
for file in "$1" "$2"; do
  [[ -f $file ]] || { echo "check-linked-alike: no such file: $file" >&2; exit 2; }
done
elf_type() { LC_ALL=C readelf -h "$1" | awk -F: '$1 ~ /^ *Type$/ { sub(/^ */, "", $2); split($2, w, " "); print w[1] }'; }
needed() { LC_ALL=C readelf -d "$1" | awk '/\(NEEDED\)/ { print $NF }' | tr -d '[]'; }
failed=0
subject_type=$(elf_type "$1")
floor_type=$(elf_type "$2")
if [[ $subject_type != "$floor_type" ]]; then
  echo "check-linked-alike: $1 is $subject_type but $2 is $floor_type" >&2
  failed=1
fi
subject_needed=$(needed "$1")
floor_needed=$(needed "$2")
if [[ $subject_needed != "$floor_needed" ]]; then
  echo "check-linked-alike: the shared libraries needed differ" >&2
  diff <(echo "$subject_needed") <(echo "$floor_needed") | sed 's/^/  /' >&2 || true
  failed=1
fi
if [[ -z $subject_needed ]]; then
  echo "check-linked-alike: $1 needs no shared library: not a dynamically linked executable" >&2
  failed=1
fi
((failed == 0)) && echo "linked alike: $subject_type, needing $(echo $subject_needed)"
exit "$failed"
