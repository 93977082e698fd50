# Installs the package's public headers under <includedir>/golden, run by
# `cmake --install` (see GoldenRunnerPackage.cmake). Inside the project the
# runner's headers are included as "runner/...", from a root that holds
# nothing else; an installed prefix must not put so generic a name on a
# consumer's include path, so the runner's headers go to golden/runner/ and
# every include of one is rewritten to match.
#
# Only what a consumer can reach is installed: the seed headers and,
# transitively, every runner header and every toolkit platform header
# (golden/platform, installed as it is named) they include. A header that no public
# one includes stays in the source tree.
#
# Inputs (set by the install code before this script runs):
#   GOLDEN_SOURCE_DIR        the project's source directory
#   GOLDEN_SEED_HEADERS      the public headers, relative to it
#                            (runner/... or include/golden/...)
#   GOLDEN_INCLUDE_DIR       the install include directory (relative to the
#                            prefix, or absolute)
#   GOLDEN_STAGING_DIR       a directory of the build tree for the rewritten copies

# The install script runs without the project's policies.
cmake_policy(PUSH)
cmake_policy(VERSION 3.25)

# The destination path of a public header: runner/x → golden/runner/x,
# include/golden/x → golden/x, golden/platform/x → golden/platform/x.
function(golden_installed_name source_path out)
  if(source_path MATCHES "^include/(golden/.*)$")
    set(${out} "${CMAKE_MATCH_1}" PARENT_SCOPE)
  elseif(source_path MATCHES "^runner/")
    set(${out} "golden/${source_path}" PARENT_SCOPE)
  elseif(source_path MATCHES "^golden/platform/")
    set(${out} "${source_path}" PARENT_SCOPE)
  else()
    message(FATAL_ERROR "not a public header: ${source_path}")
  endif()
endfunction()

file(REMOVE_RECURSE "${GOLDEN_STAGING_DIR}")
set(pending ${GOLDEN_SEED_HEADERS})
set(seen "")
while(pending)
  list(POP_FRONT pending header)
  if(header IN_LIST seen)
    continue()
  endif()
  list(APPEND seen "${header}")
  set(source "${GOLDEN_SOURCE_DIR}/${header}")
  if(NOT EXISTS "${source}")
    message(FATAL_ERROR "a public header is missing: ${header}")
  endif()
  file(READ "${source}" text)
  # Every runner header it includes is public too.
  string(REGEX MATCHALL "#include [\"<]runner/[^\">]+[\">]" includes "${text}")
  foreach(line IN LISTS includes)
    string(REGEX REPLACE "^#include [\"<](runner/[^\">]+)[\">]$" "\\1" included "${line}")
    list(APPEND pending "${included}")
  endforeach()
  # An internal toolkit header (golden/ in the source tree, not include/golden)
  # would be missing from the prefix. The toolkit's platform headers
  # (golden/platform) that a public header includes are public too.
  string(REGEX MATCHALL "#include [\"<]golden/[^\">]+[\">]" toolkit_includes "${text}")
  foreach(line IN LISTS toolkit_includes)
    string(REGEX REPLACE "^#include [\"<](golden/[^\">]+)[\">]$" "\\1" included "${line}")
    if(included MATCHES "^golden/platform/")
      list(APPEND pending "${included}")
      continue()
    endif()
    if(NOT EXISTS "${GOLDEN_SOURCE_DIR}/include/${included}")
      message(FATAL_ERROR "${header} includes ${included}, which is not public")
    endif()
    list(APPEND pending "include/${included}")
  endforeach()
  string(REGEX REPLACE "#include ([\"<])runner/" "#include \\1golden/runner/" text "${text}")
  golden_installed_name("${header}" name)
  file(WRITE "${GOLDEN_STAGING_DIR}/${name}" "${text}")
endwhile()

if(IS_ABSOLUTE "${GOLDEN_INCLUDE_DIR}")
  set(destination "${GOLDEN_INCLUDE_DIR}")
else()
  set(destination "${CMAKE_INSTALL_PREFIX}/${GOLDEN_INCLUDE_DIR}")
endif()
# file(INSTALL) adds DESTDIR and records the files in the install manifest.
file(INSTALL "${GOLDEN_STAGING_DIR}/golden" DESTINATION "${destination}")
cmake_policy(POP)
