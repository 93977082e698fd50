#!/usr/bin/env bash
# Builds the suite and the stand-in tool from copies of the project whose paths
# hold a single quote, a hash and blanks, then runs the suite there: the
# compiled-in project directory must arrive intact. The Makefile generator
# cannot work in a directory whose name holds a hash at all, so that one is
# built with Ninja.
#
# The copies go to the same place on every run (target/quoted-path, made
# afresh and removed at the end), so that with ccache a later run compiles only
# what changed: the cache hits only for the same compiler command line, quoted
# paths and all, and the same sources. Paths stay absolute for the compiler
# (no ccache base directory), as a build without ccache has them.
set -euo pipefail
cd "$(dirname "$0")/.."
outer=$PWD/target/quoted-path
rm -rf "$outer"
mkdir -p "$outer"
trap 'rm -rf "$outer"' EXIT
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=
fi

build_and_run() {
  local copy=$1 generator=$2
  mkdir -p "$copy"
  git ls-files -z | tar --null -T - -cf - | tar -xf - -C "$copy"
  cmake -S "$copy" -B "$copy/target/debug" -G "$generator" -DCMAKE_BUILD_TYPE=Debug "${launcher[@]}" >/dev/null
  cmake --build "$copy/target/debug" -j "$(nproc)" --target golden_vesk vesk >/dev/null
  GOLDEN_EXPLAIN=1 "$copy/target/debug/golden_vesk" -q
}

build_and_run "$outer/it's a checkout" "Unix Makefiles"
build_and_run "$outer/it's #1 checkout" Ninja
