#!/usr/bin/env bash
# Runs a suite executable that prints a machine-readable report on standard
# output and checks that report with this host's own parsers:
#   scripts/check-report.sh json  COMMAND...                every line one JSON object (python3)
#   scripts/check-report.sh junit [SCHEMA...] -- COMMAND...  well-formed XML, valid against each
#                                                           schema file given (xmllint)
# COMMAND may start with an emulator (the cross build runs the Windows
# executables under Wine this way). A run whose cases fail still writes a
# whole report, so the command may end with 0 or 101; any other status (a
# crash, a refused option) fails the check. The report is kept in a
# temporary file and shown when a parser rejects it.
set -euo pipefail
usage() {
  echo "usage: $0 json COMMAND... | $0 junit [SCHEMA...] -- COMMAND..." >&2
  exit 2
}
(($# >= 2)) || usage
format=$1
shift
schemas=()
case $format in
  json) ;;
  junit)
    while (($# > 0)) && [[ $1 != -- ]]; do
      schemas+=("$1")
      shift
    done
    (($# >= 2)) || usage
    shift
    ;;
  *) usage ;;
esac

report=$(mktemp)
trap 'rm -f "$report"' EXIT
status=0
"$@" >"$report" || status=$?
if ((status != 0 && status != 101)); then
  echo "check-report: the command ended with status $status: $*" >&2
  exit 1
fi
if [[ ! -s $report ]]; then
  echo "check-report: the command printed no report: $*" >&2
  exit 1
fi

rejected() {
  echo "check-report: $1 rejects the report of: ${*:2}" >&2
  echo "--- report ---" >&2
  cat "$report" >&2
  exit 1
}

case $format in
  json)
    python3 -c '
import json, sys
with open(sys.argv[1], "rb") as report:
    for number, line in enumerate(report, 1):
        value = json.loads(line.decode("utf-8"))
        if not isinstance(value, dict):
            sys.exit(f"line {number} is not a JSON object: {line!r}")
' "$report" || rejected "python3's json" "$@"
    echo "check-report: $(wc -l <"$report") lines, each one JSON object"
    ;;
  junit)
    xmllint --noout "$report" || rejected xmllint "$@"
    for schema in "${schemas[@]}"; do
      xmllint --noout --schema "$schema" "$report" || rejected "$(basename "$schema")" "$@"
    done
    echo "check-report: well-formed XML${schemas:+, valid against ${schemas[*]##*/}}"
    ;;
esac
