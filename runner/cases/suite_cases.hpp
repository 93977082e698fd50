// suite_cases: the case table of a suite that links the runner's main (the
// library golden_runner_main, golden::runner_main in the installed package).
// The suite defines this function; main hands its answer to run_suite with the
// process arguments.
#pragma once

#include <span>

#include "runner/base/case_descriptor.hpp"

namespace golden {

// Every case of the suite, sorted by name. Called once, before anything runs.
std::span<const CaseDescriptor> suite_cases();

}  // namespace golden
