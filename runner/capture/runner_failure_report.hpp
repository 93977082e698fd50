// Reporting a runner failure: the failure report on standard error, on
// thread "main".
#pragma once

#include "runner/base/runner_failure.hpp"

namespace golden {

// Writes the failure report to standard error, on thread "main".
void report_runner_failure(const RunnerFailure& failure);

}  // namespace golden
