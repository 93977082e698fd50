#!/usr/bin/env bash
# Runs a Windows executable under Wine on a pseudo-terminal, where Wine gives
# it a console; started on pipes, as CTest starts tests, it has none. For the
# tests that read back the attributes of console cells. Exits with the
# program's status.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
command=$(printf '%q ' "$here/wine-run.sh" "$@")
exec script --quiet --return --command "$command" /dev/null </dev/null
