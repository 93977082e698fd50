# Run by CTest through golden_discover_cases: lists the cases of
# GOLDEN_EXECUTABLE and writes one add_test per case into GOLDEN_TESTS_FILE.

# The value as a bracket argument, which CMake reads back unchanged. (The same
# helper as in GoldenDiscoverCases.cmake, which CTest does not load.)
function(_golden_bracket out value)
  set(equals "=")
  while(value MATCHES "]${equals}]")
    string(APPEND equals "=")
  endwhile()
  set(${out} "[${equals}[${value}]${equals}]" PARENT_SCOPE)
endfunction()

set(environment "")
if(GOLDEN_ENVIRONMENT)
  set(environment "${GOLDEN_CMAKE_COMMAND}" -E env ${GOLDEN_ENVIRONMENT})
endif()
execute_process(
  COMMAND ${environment} ${GOLDEN_EMULATOR} "${GOLDEN_EXECUTABLE}" --list --format terse
  WORKING_DIRECTORY "${GOLDEN_WORKING_DIRECTORY}"
  TIMEOUT ${GOLDEN_DISCOVERY_TIMEOUT}
  RESULT_VARIABLE listing_result
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE listing_errors)
if(NOT listing_result EQUAL 0)
  message(FATAL_ERROR
    "Listing the cases of ${GOLDEN_EXECUTABLE} failed (${listing_result}):\n${listing}${listing_errors}")
endif()

# A case the runner reports as ignored is skipped; a run that selected nothing
# fails, in the console formats and in the JSON event stream alike. Each is a
# list of two expressions; "." stands for the semicolons of the summary line,
# which would split the list.
_golden_bracket(skip_ignored "0 passed. 0 failed. 1 ignored.;\"passed\": 0, \"failed\": 0, \"ignored\": 1,")
_golden_bracket(fail_empty "running 0 tests;\"event\": \"started\", \"test_count\": 0 }")

set(extra_args "")
foreach(arg IN LISTS GOLDEN_EXTRA_ARGS)
  _golden_bracket(quoted "${arg}")
  string(APPEND extra_args " ${quoted}")
endforeach()
set(executable "")
foreach(word IN LISTS GOLDEN_EMULATOR)
  _golden_bracket(quoted "${word}")
  string(APPEND executable "${quoted} ")
endforeach()
_golden_bracket(quoted "${GOLDEN_EXECUTABLE}")
string(APPEND executable "${quoted}")
_golden_bracket(labels "${GOLDEN_LABELS}")
_golden_bracket(working_directory "${GOLDEN_WORKING_DIRECTORY}")
set(user_properties "")
foreach(word IN LISTS GOLDEN_PROPERTIES)
  _golden_bracket(quoted "${word}")
  string(APPEND user_properties " ${quoted}")
endforeach()

# Explain mode for readable failures; the case's own time limit a little
# below CTest's, so that a case that hangs is ended by the runner (its tools
# ended, its sandbox removed) before CTest kills the process; CTest's own
# splitting instead of the runner's sharding variables; and what the caller
# named with ENVIRONMENT (the listing saw it too).
set(environment_entries ${GOLDEN_ENVIRONMENT})
if(GOLDEN_EXPLAIN)
  list(APPEND environment_entries "GOLDEN_EXPLAIN=1")
endif()
if(GOLDEN_TIMEOUT MATCHES "^[0-9]+$" AND GOLDEN_TIMEOUT GREATER 1)
  math(EXPR case_timeout "${GOLDEN_TIMEOUT} - (${GOLDEN_TIMEOUT} + 9) / 10")
  list(APPEND environment_entries "GOLDEN_CASE_TIMEOUT=${case_timeout}")
endif()
set(environment "")
if(environment_entries)
  _golden_bracket(quoted "${environment_entries}")
  set(environment " ENVIRONMENT ${quoted}")
endif()
_golden_bracket(unset_sharding "TEST_TOTAL_SHARDS=unset:;TEST_SHARD_INDEX=unset:;TEST_SHARD_STATUS_FILE=unset:")

set(script "# Cases listed by ${GOLDEN_EXECUTABLE}\n")
string(REPLACE "\n" ";" lines "${listing}")
foreach(line IN LISTS lines)
  if(NOT line MATCHES "^(.+): (test|benchmark)$")
    continue()
  endif()
  set(case_name "${CMAKE_MATCH_1}")
  _golden_bracket(name "${case_name}")
  _golden_bracket(test "${GOLDEN_TEST_PREFIX}${case_name}")
  string(APPEND script
    "add_test(${test} ${executable} --exact ${name}${extra_args})\n"
    "set_tests_properties(${test} PROPERTIES LABELS ${labels} TIMEOUT ${GOLDEN_TIMEOUT}"
    " WORKING_DIRECTORY ${working_directory}"
    " SKIP_REGULAR_EXPRESSION ${skip_ignored} FAIL_REGULAR_EXPRESSION ${fail_empty}${environment}"
    " ENVIRONMENT_MODIFICATION ${unset_sharding}${user_properties})\n")
endforeach()
file(WRITE "${GOLDEN_TESTS_FILE}" "${script}")
