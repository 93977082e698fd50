// RunnerFailure: an error of the runner's own work that ends the process
// (a malformed environment variable, a thread that cannot be created, ...).
// It travels as a value up to run_suite, which writes it through the failure
// report on thread "main" and answers status 101.
#pragma once

#include <string>

#include "runner/base/source_position.hpp"

namespace golden {

struct RunnerFailure {
    std::string message;
    SourcePosition where;

    explicit RunnerFailure(std::string text, SourcePosition at = SourcePosition::current())
        : message(std::move(text)), where(at) {}
};

// Writes the failure report to standard error, on thread "main".
void report_runner_failure(const RunnerFailure& failure);

}  // namespace golden
