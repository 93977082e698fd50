// RunnerFailure: an error of the runner's own work that ends the process
// (a malformed environment variable, a thread that cannot be created, ...).
// It travels as a value up to run_suite, which writes it through the failure
// report on thread "main" (runner/capture/runner_failure_report.hpp) and
// answers status 101.
#pragma once

#include <string>

#include "runner/values/source_position.hpp"

namespace golden {

struct RunnerFailure {
    std::string message;
    SourcePosition where;

    explicit RunnerFailure(std::string text, SourcePosition at = SourcePosition::current())
        : message(std::move(text)), where(at) {}
};

}  // namespace golden
