#!/usr/bin/env bash
# The include check against a small tree: it reports exactly the offences the
# tree holds (an upward include, a toolkit file reaching into the run driver,
# runner files reaching into the toolkit and its platform folder, the
# toolkit's platform folder including the toolkit, a system file and a _WIN32
# test outside the platform folders, an installed header including one that
# is not installed), passes the allowed includes, and fails; and it passes
# the project itself.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
check=$here/../../scripts/check-layers.sh
actual=$(bash "$check" "$here/tree")
status=$?
if [[ $status -ne 1 ]]; then
  echo "expected the check to fail with status 1 on the fixture tree, got $status" >&2
  exit 1
fi
if ! diff <(cat "$here/expected.txt") <(printf '%s\n' "$actual"); then
  echo "the check reported other offences than the fixture tree holds" >&2
  exit 1
fi
if ! bash "$check" "$here/../.."; then
  echo "the project itself breaks the layer table" >&2
  exit 1
fi
