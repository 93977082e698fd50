#!/usr/bin/env bash
# Runs the tests again under AddressSanitizer with UndefinedBehaviorSanitizer,
# and under ThreadSanitizer, each in its own build directory. The golden cases
# start the stand-in tool at target/debug/vesk, so the debug build comes first.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh target/debug

bash scripts/build.sh target/asan -DGOLDEN_SANITIZE=address,undefined
(cd target/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --timeout 900 -j "$(nproc)")

bash scripts/build.sh target/tsan -DGOLDEN_SANITIZE=thread
(cd target/tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure --timeout 900 -j "$(nproc)")
