#!/usr/bin/env bash
# Checks every code and command example of the README and docs/ against the
# project and a build of it, so that none goes stale:
#   scripts/check-docs.sh BUILD_DIR [FILE.md...]
# Without files: README.md and docs/*.md. A fenced block's language (and a
# word after it) says how it is checked; docs/development.md ("Checked
# examples") has the table. Each fault is one line, FILE:LINE: what is wrong;
# the exit status is 1 when there is any.
set -euo pipefail
exec python3 "$(dirname "$0")/check_docs.py" "$@"
