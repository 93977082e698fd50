#!/usr/bin/env bash
# Installs what the project needs from Debian's packages; does nothing when
# everything is already there. `install-deps.sh windows` adds the cross
# compiler and Wine, which only the Windows build step needs; `install-deps.sh
# bazel` adds Bazel and the rule sets it needs offline (scripts/test-bazel.sh).
set -euo pipefail

packages=(
  g++               # the compiler (C++20)
  cmake             # the build
  make
  ccache            # compiler cache: the sanitizer, fuzz and quoted-path builds of CI reuse unchanged objects
  ninja-build       # the build from a path holding "#" (scripts/check-quoted-path-build.sh)
  libgtest-dev      # the project's own tests
  libncurses-dev    # terminfo through libtinfo, for coloured reports
  ncurses-bin       # tic: tests compile small terminal descriptions
  libxml2-utils     # xmllint: tests check JUnit documents against the schemas and a second time for well-formedness
  xsltproc          # the JUnit report file rendered by Ant's report page, and its view for the Ant schema
  ant-optional      # Ant's junit-noframes.xsl, the report page the tests render (pulls in Ant and a Java runtime)
  python3-jsonschema  # the JSON event stream checked against docs/json-stream.schema.json
  python3           # POSIX tests and benchmarks run small scripts; the Windows build's JSON reports are checked from outside
  nlohmann-json3-dev  # header-only strict JSON parser the tests read JSON reports with, in the Windows build too
  bash              # the golden suite pipes input to the tool through bash
  libpcre2-dev      # PCRE2: case files' regular-expression lines (" (re)")
  pkgconf           # pkg-config: the example suite is built against the installed .pc files too
  clang-14          # the fuzz targets (scripts/fuzz.sh)
  libclang-rt-14-dev  # libFuzzer and the sanitizer runtimes for clang
)
if [[ ${1:-} == windows ]]; then
  packages+=(
    g++-mingw-w64-x86-64-posix  # g++ 12 for 64-bit Windows, with the POSIX thread model std::thread needs
    wine64                      # runs the Windows executables (tests and suite) on Linux
    bsdutils                    # script(1): the console tests run on a pseudo-terminal, where Wine gives a console
  )
fi
if [[ ${1:-} == bazel ]]; then
  packages+=(
    bazel-bootstrap    # Bazel 4.2.3, for the sharded run of scripts/test-bazel.sh
    bazel-platforms    # the platforms repository Bazel loads, offline
    bazel-rules-java   # the Java rules Bazel's own tools repository loads, offline
  )
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

echo "installing: ${missing[*]}"
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
