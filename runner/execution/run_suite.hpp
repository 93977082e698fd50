// run_suite: the runner's entry operation. Parses the command line, then lists
// or runs the cases of the table, and answers how the process is to end.
#pragma once

#include <span>
#include <string>
#include <variant>
#include <vector>

#include "runner/base/case_descriptor.hpp"

namespace golden {

// The process ends with this exit status.
struct ExitWithStatus {
    int status = 0;
};

// The run was interrupted: the process ends by the interrupting signal, so
// that whoever started the runner sees it ended that way.
struct EndBySignal {
    int signal = 0;
};

using SuiteEnding = std::variant<ExitWithStatus, EndBySignal>;

// Status 0 when the run succeeded, after --help and after a listing; 101
// after an error of the runner's own (its report already written) or a failed
// case; the signal after an interruption. Nothing inside ends the process, so
// a caller sees every outcome and every buffer can be flushed on the way out.
[[nodiscard]] SuiteEnding run_suite(std::span<const std::string> args, std::span<const CaseDescriptor> table);

// Flushes standard output, then ends the process by the signal, or answers the
// exit status for main to return.
[[nodiscard]] int carry_out(const SuiteEnding& ending);

// Collects the process arguments, the program name first.
std::vector<std::string> process_arguments(int argc, char** argv);

}  // namespace golden
