#!/usr/bin/env bash
# The Windows build: cross-compiles everything with mingw-w64 into
# target/windows and runs the project's tests and the golden suite (against
# the Windows stand-in vesk.exe) under Wine, through CTest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh windows
# The two delivery cases pipe their input to the tool through bash, and a
# Windows program under Wine cannot run the Linux bash (its exit status does
# not come back); they are skipped here only, in the whole-suite run and as
# single cases. On Windows itself, with a bash on PATH, they run.
delivery_cases=golden_deliver
bash scripts/build.sh target/windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  "-DGOLDEN_SUITE_ARGS=--skip;$delivery_cases"

export WINEPREFIX="${WINEPREFIX:-$PWD/target/wine-prefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
wineserver=/usr/lib/wine/wineserver
if [[ ! -x $wineserver ]]; then wineserver=$(command -v wineserver); fi
# One Wine server for the whole step, so that each test does not pay for
# starting it again; it is stopped however the step ends.
trap '"$wineserver" -k >/dev/null 2>&1 || true' EXIT
# (The server needs the prefix's directory; it answers failure when one
# already runs for this prefix, and that one serves.)
mkdir -p "$WINEPREFIX"
"$wineserver" -p || true
# The first start sets the prefix up.
bash scripts/wine-run.sh wineboot --init

cd target/windows
status=0
ctest --output-on-failure --timeout 600 -j "$(nproc)" -E "^golden_vesk\\.$delivery_cases" || status=$?
# Each test that skipped, with the reason it gave, so the log says what this
# build under Wine could not show.
echo "Skipped under Wine:"
awk '/: Skipped$/ { getline reason; pending = 1; next }
     pending && /^\[  SKIPPED \] / { print "  " $4 ": " reason; pending = 0 }' \
  Testing/Temporary/LastTest.log | sort
exit "$status"
