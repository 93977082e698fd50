#!/usr/bin/env bash
# Checks that the runner's folders include each other only downwards, as the
# README's layout section lays out, that no runner folder includes the
# toolkit (golden/, golden/platform), that the platform seam stays in
# runner/platform and golden/platform, and that the toolkit's installed
# headers (include/golden) include none of its headers that are not
# installed:
#   scripts/check-layers.sh [DIR]    (DIR: the project directory, by default
#                                     the one this script is in)
# Prints one line per offence (file, line, the rule it breaks) and fails when
# there is any.
set -euo pipefail
dir=${1:-"$(dirname "$0")/.."}
cd "$dir"

# A layer and the layers below it that it may include; every layer may
# include itself. runner/report/terminal belongs to runner/report;
# include/golden, the toolkit's public headers, belongs to golden;
# golden/platform, the toolkit's platform seam, is a layer of its own below
# the toolkit, beside nothing of the runner but its values and platform.
# No runner layer lists golden or golden/platform.
layers='
runner/values
runner/platform   runner/values
runner/base       runner/values runner/platform
runner/capture    runner/values runner/platform runner/base
runner/cases      runner/values runner/platform runner/base runner/capture
runner/cli        runner/values runner/platform runner/base
runner/selection  runner/values runner/platform runner/base runner/cases runner/cli
runner/report     runner/values runner/platform runner/base runner/capture runner/cases
runner/execution  runner/values runner/platform runner/base runner/capture runner/cases runner/cli runner/selection runner/report
runner/main       runner/values runner/platform runner/base runner/capture runner/cases runner/cli runner/selection runner/report runner/execution
golden/platform   runner/values runner/platform
golden            runner/values runner/platform runner/base runner/capture runner/cases golden/platform
'

# Known exceptions, each "file layer": an include that is still to be removed.
exceptions=''

# Files that call the system (*_posix.cpp, *_linux.cpp, *_win32.cpp) and
# tests of _WIN32 belong in runner/platform or golden/platform.
seam_exceptions=''

# The toolkit's public headers, as included ("golden/child_process.hpp").
public_headers=''
if [[ -d include ]]; then
  public_headers=$(cd include && find golden -type f -name '*.hpp' | sort)
fi

sources=()
for folder in runner golden include tests; do
  [[ -d $folder ]] || continue
  while IFS= read -r -d '' file; do sources+=("$file"); done \
    < <(find "$folder" -type f \( -name '*.cpp' -o -name '*.hpp' \) -print0 | sort -z)
done
((${#sources[@]} > 0)) || { echo "check-layers: no sources under $(pwd)" >&2; exit 2; }

awk -v layers="$layers" -v exceptions="$exceptions" -v seam_exceptions="$seam_exceptions" \
    -v public_headers="$public_headers" '
function layer_of(path,   parts, n) {
  n = split(path, parts, "/")
  if (parts[1] == "golden" && parts[2] == "platform" && n >= 3) return "golden/platform"
  if (parts[1] == "golden") return "golden"
  if (parts[1] == "include" && parts[2] == "golden") return "golden"
  if (parts[1] == "runner" && n >= 3) return "runner/" parts[2]
  return ""
}
BEGIN {
  n = split(layers, lines, "\n")
  for (i = 1; i <= n; i++) {
    m = split(lines[i], words, " ")
    if (m == 0) continue
    known[words[1]] = 1
    for (j = 2; j <= m; j++) allowed[words[1], words[j]] = 1
  }
  n = split(exceptions, lines, "\n")
  for (i = 1; i <= n; i++) if (split(lines[i], words, " ") == 2) excepted[words[1], words[2]] = 1
  n = split(seam_exceptions, lines, "\n")
  for (i = 1; i <= n; i++) if (lines[i] != "") seam_excepted[lines[i]] = 1
  n = split(public_headers, lines, "\n")
  for (i = 1; i <= n; i++) if (lines[i] != "") public[lines[i]] = 1
  failed = 0
}
FNR == 1 {
  from = layer_of(FILENAME)
  in_platform = FILENAME ~ /^(runner|golden)\/platform\//
  if (FILENAME ~ /_(posix|linux|win32)\.cpp$/ && !in_platform && !(FILENAME in seam_excepted)) {
    print FILENAME ": calls the system outside runner/platform and golden/platform (rule: *_posix, *_linux and *_win32 files live in a platform folder)"
    failed = 1
  }
}
/^[ \t]*#[ \t]*(if|ifdef|ifndef|elif)[ \t(!].*_WIN32([^A-Za-z0-9_]|$)/ && FILENAME !~ /^(runner|golden)\/platform\// && !(FILENAME in seam_excepted) {
  print FILENAME ":" FNR ": tests _WIN32 outside runner/platform and golden/platform (rule: portable code has no platform conditionals)"
  failed = 1
}
/^[ \t]*#[ \t]*include[ \t]*"/ {
  if (from == "") next
  target = $0
  sub(/^[^"]*"/, "", target)
  sub(/".*$/, "", target)
  to = layer_of(target)
  if (FILENAME ~ /^include\// && to == "golden" && !(target in public)) {
    print FILENAME ":" FNR ": includes " target " (rule: an installed header includes only installed headers)"
    failed = 1
  }
  if (to == "" || to == from) next
  if (!(from in known)) {
    print FILENAME ":" FNR ": " from " is not in the layer table (rule: every folder has a layer)"
    failed = 1
  } else if (!((from, to) in allowed) && !((FILENAME, to) in excepted)) {
    print FILENAME ":" FNR ": includes " target " (rule: " from " may not include " to ")"
    failed = 1
  }
}
END { exit failed }
' "${sources[@]}"
