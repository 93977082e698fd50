# The runner and the golden toolkit as a package for other projects' suites:
#   find_package(golden_runner 2.0 CONFIG REQUIRED)
#   target_link_libraries(my_suite PRIVATE golden::cli_testing golden::runner_main)
#   golden_link_cases(my_suite my_cases)
#   golden_discover_cases(TARGET my_suite)
# golden::runner is the runner library with its headers (#include
# "golden/runner/cases/case_markers.hpp" and so on), golden::runner_main a main that
# runs the cases the suite's suite_cases() names, golden::thread_interception
# the opt-in part that makes every thread a case starts inherit its output
# route. golden::cli_testing is the golden toolkit (running a tool with its
# output captured, sandbox homes, golden files compared through GoldenRun,
# unified diffs; #include "golden/golden_compare.hpp" and so on), and
# golden::case_files the golden case files on top of it. Only the public
# headers are installed, all under <includedir>/golden: include/golden from
# the source tree and the runner's headers that a consumer can reach. The package's directory also holds GoldenDiscoverCases.cmake
# and GoldenLinkCases.cmake, which the package loads.
#
# pkg-config files for the same libraries (golden_runner, golden_runner_main,
# golden_cli_testing, golden_case_files) go to <libdir>/pkgconfig; they name
# their directories relative to themselves, so a prefix can be moved.
#
# Installed with `cmake --install`; the build tree is a package as well (in
# <build>/golden_runner_package), for tests that need no installation.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

# 1.0: the toolkit joined the package, and its headers are included from
# the installed include/golden. 2.0: the runner's headers are included as
# golden/runner/..., and only those a consumer can reach are installed.
set(GOLDEN_RUNNER_VERSION 2.0.0)
set(GOLDEN_RUNNER_PACKAGE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/golden_runner)

add_library(golden_runner_main STATIC ${CMAKE_SOURCE_DIR}/runner/main/runner_main.cpp)
target_link_libraries(golden_runner_main PUBLIC golden_runner)

target_include_directories(golden_runner PUBLIC $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
target_compile_features(golden_runner PUBLIC cxx_std_20)
# A runner built with sanitizers needs their runtime in every program it joins.
if(GOLDEN_SANITIZE)
  target_link_options(golden_runner INTERFACE -fsanitize=${GOLDEN_SANITIZE})
endif()
set_target_properties(golden_runner_main PROPERTIES EXPORT_NAME runner_main)
set_target_properties(golden_runner PROPERTIES EXPORT_NAME runner)
set_target_properties(golden_thread_interception PROPERTIES EXPORT_NAME thread_interception)
set_target_properties(golden_suite_support PROPERTIES EXPORT_NAME cli_testing)
set_target_properties(golden_case_files PROPERTIES EXPORT_NAME case_files)

install(TARGETS golden_runner golden_runner_main golden_thread_interception golden_suite_support golden_case_files
  EXPORT golden_runner_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/golden_runner_objects)
# The headers a consumer includes: the runner's entry points below and the
# toolkit's public headers (include/golden; its internal ones stay in golden/).
# They are installed under <includedir>/golden with what they include, the
# runner's as golden/runner/...; nothing else of the runner is installed.
set(GOLDEN_PUBLIC_RUNNER_HEADERS
  runner/cases/case_markers.hpp
  runner/cases/check.hpp
  runner/cases/suite_cases.hpp
  runner/execution/run_suite.hpp
  runner/capture/output_capture.hpp)
file(GLOB_RECURSE toolkit_headers RELATIVE ${CMAKE_SOURCE_DIR} CONFIGURE_DEPENDS
  ${CMAKE_SOURCE_DIR}/include/golden/*.hpp)
set(public_headers ${GOLDEN_PUBLIC_RUNNER_HEADERS} ${toolkit_headers})
install(CODE "
  set(GOLDEN_SOURCE_DIR [[${CMAKE_SOURCE_DIR}]])
  set(GOLDEN_SEED_HEADERS [[${public_headers}]])
  set(GOLDEN_INCLUDE_DIR [[${CMAKE_INSTALL_INCLUDEDIR}]])
  set(GOLDEN_STAGING_DIR [[${CMAKE_BINARY_DIR}/installed_headers]])
  include([[${CMAKE_SOURCE_DIR}/cmake/GoldenInstallHeaders.cmake]])
")
install(EXPORT golden_runner_targets NAMESPACE golden:: FILE golden_runnerTargets.cmake
  DESTINATION ${GOLDEN_RUNNER_PACKAGE_DIR})

# The package's directory: the configuration, its version, the targets and the
# discovery module. The build tree holds the same files, with the targets as
# built here, and its copies follow their sources.
set(package_files
  ${CMAKE_SOURCE_DIR}/cmake/GoldenDiscoverCases.cmake
  ${CMAKE_SOURCE_DIR}/cmake/GoldenAddCases.cmake
  ${CMAKE_SOURCE_DIR}/cmake/GoldenLinkCases.cmake)
set(build_package_dir ${CMAKE_BINARY_DIR}/golden_runner_package)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${package_files} ${CMAKE_SOURCE_DIR}/cmake/golden_runnerConfig.cmake.in)
configure_package_config_file(${CMAKE_SOURCE_DIR}/cmake/golden_runnerConfig.cmake.in
  ${build_package_dir}/golden_runnerConfig.cmake INSTALL_DESTINATION ${GOLDEN_RUNNER_PACKAGE_DIR})
write_basic_package_version_file(${build_package_dir}/golden_runnerConfigVersion.cmake
  VERSION ${GOLDEN_RUNNER_VERSION} COMPATIBILITY SameMajorVersion)
file(COPY ${package_files} DESTINATION ${build_package_dir})
export(EXPORT golden_runner_targets NAMESPACE golden:: FILE ${build_package_dir}/golden_runnerTargets.cmake)

install(FILES
  ${build_package_dir}/golden_runnerConfig.cmake
  ${build_package_dir}/golden_runnerConfigVersion.cmake
  ${package_files}
  DESTINATION ${GOLDEN_RUNNER_PACKAGE_DIR})

# The pkg-config files: one per library, each requiring the one it is built
# on, so that the libraries come out in the order a static link needs.
# ${pcfiledir} is where pkg-config found the file; the prefix is as many
# levels above it as the file's directory is below the prefix.
set(GOLDEN_PKG_CONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
string(REGEX REPLACE "[^/]+" ".." pkg_config_to_prefix "${GOLDEN_PKG_CONFIG_DIR}")
set(runner_system_libs "-ltinfo")
foreach(library IN LISTS CMAKE_DL_LIBS)
  string(APPEND runner_system_libs " -l${library}")
endforeach()
function(golden_pkg_config_file name description requires libs cflags)
  set(requires_line "")
  if(requires)
    set(requires_line "Requires: ${requires} = ${GOLDEN_RUNNER_VERSION}\n")
  endif()
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc CONTENT
"prefix=\${pcfiledir}/${pkg_config_to_prefix}
libdir=\${prefix}/${CMAKE_INSTALL_LIBDIR}
includedir=\${prefix}/${CMAKE_INSTALL_INCLUDEDIR}

Name: ${name}
Description: ${description}
Version: ${GOLDEN_RUNNER_VERSION}
${requires_line}Libs: -L\${libdir} ${libs}
Cflags: ${cflags}
" @ONLY)
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc DESTINATION ${GOLDEN_PKG_CONFIG_DIR})
endfunction()
golden_pkg_config_file(golden_runner "The golden runner: cases, checks, capture, reports (C++20)" ""
  "-lgolden_runner ${runner_system_libs} -pthread" "-I\${includedir} -pthread")
golden_pkg_config_file(golden_runner_main "A main that runs the table of golden::suite_cases()" golden_runner
  "-lgolden_runner_main" "")
golden_pkg_config_file(golden_cli_testing "The golden toolkit: tool runs, sandbox homes, golden files, diffs"
  golden_runner "-lgolden_cli_testing" "")
set(case_files_libs "-lgolden_case_files")
if(GOLDEN_REGEX)
  string(APPEND case_files_libs " -lpcre2-8")
endif()
golden_pkg_config_file(golden_case_files "Golden case files: transcripts of commands run as cases"
  golden_cli_testing "${case_files_libs}" "")

# The project's own tests build throw-away projects against the build tree's package.
add_dependencies(golden_selftest golden_runner_main)
