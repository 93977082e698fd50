// run_suite: the runner's entry operation. Parses the command line, then lists
// or runs the cases of the table, and sets the process's exit status.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "runner/base/case_descriptor.hpp"

namespace golden {

// Returns normally when the run succeeded, after --help and after a listing;
// otherwise ends the process with status 101.
void run_suite(std::span<const std::string> args, std::span<const CaseDescriptor> table);

// Collects the process arguments, the program name first.
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace golden
