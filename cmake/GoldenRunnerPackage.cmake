# The runner as a package for other projects' suites:
#   find_package(golden_runner CONFIG REQUIRED)
#   target_link_libraries(my_suite PRIVATE golden::runner golden::runner_main)
#   golden_discover_cases(TARGET my_suite)
# golden::runner is the runner library with its headers (#include
# "runner/cases/case_markers.hpp" and so on), golden::runner_main a main that
# runs the cases the suite's suite_cases() names, golden::thread_interception
# the opt-in part that makes every thread a case starts inherit its output
# route. The package's directory also holds GoldenDiscoverCases.cmake, which
# the package loads.
#
# Installed with `cmake --install`; the build tree is a package as well (in
# <build>/golden_runner_package), for tests that need no installation.

include(CMakePackageConfigHelpers)
include(GNUInstallDirs)

set(GOLDEN_RUNNER_VERSION 0.1.0)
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

install(TARGETS golden_runner golden_runner_main golden_thread_interception
  EXPORT golden_runner_targets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  OBJECTS DESTINATION ${CMAKE_INSTALL_LIBDIR}/golden_runner_objects)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/runner/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/runner
  FILES_MATCHING PATTERN "*.hpp" PATTERN main EXCLUDE)
install(EXPORT golden_runner_targets NAMESPACE golden:: FILE golden_runnerTargets.cmake
  DESTINATION ${GOLDEN_RUNNER_PACKAGE_DIR})

# The package's directory: the configuration, its version, the targets and the
# discovery module. The build tree holds the same files, with the targets as
# built here, and its copies follow their sources.
set(package_files
  ${CMAKE_SOURCE_DIR}/cmake/GoldenDiscoverCases.cmake
  ${CMAKE_SOURCE_DIR}/cmake/GoldenAddCases.cmake)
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

# The project's own tests build throw-away projects against the build tree's package.
add_dependencies(golden_selftest golden_runner_main)
