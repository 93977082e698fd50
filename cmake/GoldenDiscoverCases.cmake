# GoldenDiscoverCases: one CTest test per case of a golden runner executable.
#
#   golden_discover_cases(TARGET <target>
#                         [TEST_PREFIX <prefix>]          default "<target>."
#                         [EXTRA_ARGS <arg>...]           appended to every case's command line
#                         [LABELS <label>...]             default "golden"
#                         [TIMEOUT <seconds>]             default 300
#                         [WORKING_DIRECTORY <dir>]       default the current binary directory
#                         [DISCOVERY_TIMEOUT <seconds>]   default 60
#                         [NO_EXPLAIN]                    leave GOLDEN_EXPLAIN out of the tests' ENVIRONMENT
#                         [PROPERTIES <name> <value>...]  more test properties for every case
#                         [ENVIRONMENT <NAME=value>...]   set for the listing and for every case
#                         [WATCH <path>...])              list again when one of these changed
#
# A case table that depends on the environment (golden case files, named by
# GOLDEN_CASE_FILES) is listed with ENVIRONMENT; WATCH names the directory of
# such files, so that a file added or removed there is found by the next CTest
# run without a rebuild.
#
# In a cross build the executable runs through the target's
# CROSSCOMPILING_EMULATOR (set from CMAKE_CROSSCOMPILING_EMULATOR), both for
# the listing and for every case.
#
# When CTest runs (or lists with -N), the executable's listing
# (`--list --format terse`) is read again whenever the executable is newer than
# the last listing, and each case becomes the test <prefix><case name>, run
# with `--exact <case name>`. Each test carries the labels and the time limit,
# is reported as skipped when the runner ignored its case, and fails when the
# run selected no case at all ("running 0 tests"), so that a case that was
# renamed or deleted since the listing can never stay green.
#
# Each test runs with GOLDEN_EXPLAIN=1 in its ENVIRONMENT (unless NO_EXPLAIN),
# so that a failing case in CI shows the tool run and the difference, not only
# byte lists, and with GOLDEN_CASE_TIMEOUT a tenth below its TIMEOUT (whole
# seconds), so that a hanging case is ended by the runner, which ends its
# tools and removes its sandbox, before CTest kills the process. A PROPERTIES
# entry ENVIRONMENT replaces both. CTest does
# its own splitting, so the runner's sharding variables (TEST_TOTAL_SHARDS,
# TEST_SHARD_INDEX, TEST_SHARD_STATUS_FILE) are removed from every test's
# environment through ENVIRONMENT_MODIFICATION: a shard of one case would be
# empty in every shard but one.

set(_GOLDEN_ADD_CASES_SCRIPT "${CMAKE_CURRENT_LIST_DIR}/GoldenAddCases.cmake")

# The value as a bracket argument, which CMake reads back unchanged.
function(_golden_bracket out value)
  set(equals "=")
  while(value MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

# The file CTest reads: list again when the executable (or these settings)
# changed, then register what the listing found.
function(_golden_include_content out target prefix settings include_file tests_file watched)
  _golden_bracket(script "${_GOLDEN_ADD_CASES_SCRIPT}")
  _golden_bracket(tests "${tests_file}")
  _golden_bracket(include "${include_file}")
  _golden_bracket(not_built "${prefix}NOT_BUILT")
  set(watch_conditions "")
  foreach(path IN LISTS watched)
    _golden_bracket(quoted "${path}")
    string(APPEND watch_conditions " OR ${quoted} IS_NEWER_THAN ${tests}")
  endforeach()
  string(CONCAT content
    "set(GOLDEN_EXECUTABLE [==[$<TARGET_FILE:${target}>]==])\n"
    "if(EXISTS \"\${GOLDEN_EXECUTABLE}\")\n"
    "  if(NOT EXISTS ${tests} OR \"\${GOLDEN_EXECUTABLE}\" IS_NEWER_THAN ${tests}"
    " OR ${include} IS_NEWER_THAN ${tests}${watch_conditions})\n"
    "${settings}"
    "    set(GOLDEN_TESTS_FILE ${tests})\n"
    "    include(${script})\n"
    "  endif()\n"
    "  include(${tests})\n"
    "else()\n"
    "  add_test(${not_built} ${not_built})\n"
    "endif()\n")
  set(${out} "${content}" PARENT_SCOPE)
endfunction()

function(golden_discover_cases)
  cmake_parse_arguments(PARSE_ARGV 0 arg "NO_EXPLAIN"
    "TARGET;TEST_PREFIX;TIMEOUT;WORKING_DIRECTORY;DISCOVERY_TIMEOUT" "EXTRA_ARGS;LABELS;PROPERTIES;ENVIRONMENT;WATCH")
  if(arg_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "golden_discover_cases: unknown arguments: ${arg_UNPARSED_ARGUMENTS}")
  endif()
  if(NOT arg_TARGET)
    message(FATAL_ERROR "golden_discover_cases: TARGET is required")
  endif()
  if(NOT TARGET ${arg_TARGET})
    message(FATAL_ERROR "golden_discover_cases: ${arg_TARGET} is not a target")
  endif()
  if(NOT DEFINED arg_TEST_PREFIX)
    set(arg_TEST_PREFIX "${arg_TARGET}.")
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS golden)
  endif()
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 300)
  endif()
  if(NOT arg_WORKING_DIRECTORY)
    set(arg_WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
  endif()
  if(NOT arg_DISCOVERY_TIMEOUT)
    set(arg_DISCOVERY_TIMEOUT 60)
  endif()
  list(LENGTH arg_PROPERTIES property_words)
  math(EXPR odd "${property_words} % 2")
  if(odd)
    message(FATAL_ERROR "golden_discover_cases: PROPERTIES takes pairs of a name and a value")
  endif()

  # One pair of files per call, so that a target may be discovered twice.
  get_property(calls TARGET ${arg_TARGET} PROPERTY GOLDEN_DISCOVERY_CALLS)
  if(NOT calls)
    set(calls 0)
  endif()
  math(EXPR next "${calls} + 1")
  set_property(TARGET ${arg_TARGET} PROPERTY GOLDEN_DISCOVERY_CALLS ${next})
  set(base "${CMAKE_CURRENT_BINARY_DIR}/${arg_TARGET}_golden_cases_${calls}")

  set(arg_EMULATOR "")
  if(CMAKE_CROSSCOMPILING)
    get_property(arg_EMULATOR TARGET ${arg_TARGET} PROPERTY CROSSCOMPILING_EMULATOR)
  endif()

  if(arg_NO_EXPLAIN)
    set(arg_EXPLAIN OFF)
  else()
    set(arg_EXPLAIN ON)
  endif()

  set(settings "")
  set(arg_CMAKE_COMMAND "${CMAKE_COMMAND}")
  foreach(name IN ITEMS TEST_PREFIX EXTRA_ARGS LABELS TIMEOUT WORKING_DIRECTORY DISCOVERY_TIMEOUT PROPERTIES EMULATOR
                        EXPLAIN ENVIRONMENT CMAKE_COMMAND)
    _golden_bracket(quoted "${arg_${name}}")
    string(APPEND settings "    set(GOLDEN_${name} ${quoted})\n")
  endforeach()

  get_property(multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
  if(multi_config)
    foreach(config IN LISTS CMAKE_CONFIGURATION_TYPES)
      _golden_include_content(content "${arg_TARGET}" "${arg_TEST_PREFIX}" "${settings}"
                              "${base}_include-${config}.cmake" "${base}_tests-${config}.cmake" "${arg_WATCH}")
      file(GENERATE OUTPUT "${base}_include-${config}.cmake" CONTENT "${content}" CONDITION $<CONFIG:${config}>)
    endforeach()
    set(include_file "${base}_include.cmake")
    file(WRITE "${include_file}" "include(\"${base}_include-\${CTEST_CONFIGURATION_TYPE}.cmake\")\n")
  else()
    set(include_file "${base}_include.cmake")
    _golden_include_content(content "${arg_TARGET}" "${arg_TEST_PREFIX}" "${settings}"
                            "${include_file}" "${base}_tests.cmake" "${arg_WATCH}")
    file(GENERATE OUTPUT "${include_file}" CONTENT "${content}")
  endif()
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()
