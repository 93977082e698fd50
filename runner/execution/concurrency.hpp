// How many cases may run at the same time.
#pragma once

#include <cstddef>

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/values/result.hpp"
#include "runner/base/runner_failure.hpp"

namespace golden {

// test_threads when given; else TEST_THREADS, which must be a positive decimal
// number; else the number of logical processors (1 when none is reported).
Result<std::size_t, RunnerFailure> determine_concurrency(const RunOptions& options, const Environment& environment);

}  // namespace golden
