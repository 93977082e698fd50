#!/usr/bin/env bash
# Configures and builds one build directory:
#   scripts/build.sh DIR [cmake options...] [-- targets...]
# Without targets everything is built. Uses ccache when it is installed, so
# rebuilds of unchanged sources are quick.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
shift
options=()
targets=()
while (($# > 0)); do
  if [[ $1 == -- ]]; then
    shift
    targets=("$@")
    break
  fi
  options+=("$1")
  shift
done
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # A base directory in the user's ccache configuration would hand the
  # compiler relative source paths, and with them other source positions in
  # every report (__FILE__: "../../runner/..."); the paths stay absolute.
  export CCACHE_BASEDIR=
fi
# A later -DCMAKE_BUILD_TYPE among the options overrides the Debug default.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" "${options[@]}" >/dev/null
target_options=()
if ((${#targets[@]} > 0)); then target_options=(--target "${targets[@]}"); fi
cmake --build "$dir" -j "$(nproc)" "${target_options[@]}"
