// The warn and critical times of case execution, read from TEST_TIME_UNIT,
// TEST_TIME_INTEGRATION and TEST_TIME_DOCTEST.
#pragma once

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/values/result.hpp"
#include "runner/base/runner_failure.hpp"

namespace golden {

// Time limits with `ensure_time`; each kind takes its pair from its variable,
// "WARN_MS,CRITICAL_MS", or keeps its default when the variable is unset. A
// malformed value is a runner failure; the variables are checked in the order
// unit, integration, documentation.
Result<TimeLimits, RunnerFailure> read_time_limits(const Environment& environment, bool ensure_time);

}  // namespace golden
