#!/usr/bin/env bash
# Runs a suite executable that writes machine-readable reports and checks them
# with this host's own parsers:
#   scripts/check-report.sh json  COMMAND...                 the standard output, every line one
#                                                            JSON object (python3)
#   scripts/check-report.sh junit [SCHEMA...] -- COMMAND...  the standard output, well-formed XML,
#                                                            valid against each schema file given
#                                                            (xmllint)
#   scripts/check-report.sh files [SCHEMA...] -- COMMAND...  the report files the run writes where
#                                                            GOLDEN_JSON_FILE and GOLDEN_JUNIT_FILE
#                                                            name them, checked the same two ways
# COMMAND may start with an emulator (the cross build runs the Windows
# executables under Wine this way). A run whose cases fail still writes whole
# reports, so the command may end with 0 or 101; any other status (a crash, a
# refused option) fails the check. The reports are kept in a temporary
# directory and shown when a parser rejects one.
set -euo pipefail
usage() {
  echo "usage: $0 json COMMAND... | $0 {junit|files} [SCHEMA...] -- COMMAND..." >&2
  exit 2
}
(($# >= 2)) || usage
format=$1
shift
schemas=()
case $format in
  json) ;;
  junit | files)
    while (($# > 0)) && [[ $1 != -- ]]; do
      schemas+=("$1")
      shift
    done
    (($# >= 2)) || usage
    shift
    ;;
  *) usage ;;
esac

reports=$(mktemp -d)
trap 'rm -rf "$reports"' EXIT

rejected() {
  echo "check-report: $1 rejects $2, written by: ${*:3}" >&2
  echo "--- $(basename "$2") ---" >&2
  cat "$2" >&2
  exit 1
}

# Every line of file $1 is one JSON object.
check_json() {
  local report=$1
  shift
  python3 -c '
import json, sys
with open(sys.argv[1], "rb") as report:
    for number, line in enumerate(report, 1):
        value = json.loads(line.decode("utf-8"))
        if not isinstance(value, dict):
            sys.exit(f"line {number} is not a JSON object: {line!r}")
' "$report" || rejected "python3's json" "$report" "$@"
  echo "check-report: $(wc -l <"$report") lines, each one JSON object"
  # And each an event of docs/json-stream.schema.json, where Debian's
  # python3-jsonschema is there.
  if /usr/bin/python3 -c 'import jsonschema' 2>/dev/null; then
    /usr/bin/python3 "$(dirname "$0")/check-json-stream.py" "$report" || rejected "docs/json-stream.schema.json" "$report" "$@"
  fi
}

# File $1 is well-formed XML, valid against every schema.
check_junit() {
  local report=$1
  shift
  xmllint --noout "$report" || rejected xmllint "$report" "$@"
  local schema view
  for schema in "${schemas[@]}"; do
    view=$(dirname "$schema")/ant-schema-view.xsl
    if [[ $(basename "$schema") == JUnit.xsd && -f $view ]]; then
      # The Ant schema predates a testcase's file attribute and the skipped
      # entries: it checks the document without them (the view), junit-10.xsd
      # checks them.
      xsltproc "$view" "$report" | xmllint --noout --schema "$schema" - || rejected "$(basename "$schema")" "$report" "$@"
    else
      xmllint --noout --schema "$schema" "$report" || rejected "$(basename "$schema")" "$report" "$@"
    fi
  done
  echo "check-report: well-formed XML${schemas:+, valid against ${schemas[*]##*/}}"
}

# Runs the command with its standard output into file $1.
run_into() {
  local output=$1
  shift
  local status=0
  "$@" >"$output" || status=$?
  if ((status != 0 && status != 101)); then
    echo "check-report: the command ended with status $status: $*" >&2
    cat "$output" >&2
    exit 1
  fi
}

# The file exists and holds something.
require_report() {
  if [[ ! -s $1 ]]; then
    echo "check-report: the command wrote no $2: ${*:3}" >&2
    exit 1
  fi
}

case $format in
  json)
    run_into "$reports/report.json" "$@"
    require_report "$reports/report.json" report "$@"
    check_json "$reports/report.json" "$@"
    ;;
  junit)
    run_into "$reports/report.xml" "$@"
    require_report "$reports/report.xml" report "$@"
    check_junit "$reports/report.xml" "$@"
    ;;
  files)
    GOLDEN_JSON_FILE=$reports/file.json GOLDEN_JUNIT_FILE=$reports/file.xml run_into "$reports/console.txt" "$@"
    require_report "$reports/file.json" "JSON report file" "$@"
    require_report "$reports/file.xml" "JUnit report file" "$@"
    check_json "$reports/file.json" "$@"
    check_junit "$reports/file.xml" "$@"
    ;;
esac
