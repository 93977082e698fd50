// Running one case on the calling thread: capture its output, call its
// function, time it, and turn how it ended into a CompletedCase.
#pragma once

#include <optional>

#include "runner/base/output_limit.hpp"
#include "runner/cases/bencher.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/execution/classify_outcome.hpp"
#include "runner/base/records.hpp"
#include "runner/selection/selection.hpp"

namespace golden {

struct CaseRunSettings {
    bool capture = true;
    std::optional<TimeLimits> time_limits;
    // What the case's own output may colour itself with (output_colours).
    OutputColours colours;
    // The bytes shown of each output stream (output_limit).
    std::size_t output_limit = kDefaultOutputLimit;
};

// Calls a case function and reports how it ended. Failures that escape the
// function are caught here and never leave the calling thread; when there is
// no memory to describe one, it is reported as "out of memory". A benchmark
// function receives `bencher`.
CaseEnding call_case_function(const CaseFunction& function, Bencher& bencher);

// An ordinary case (a benchmark in the ordinary list runs its function once).
// Never throws: when the runner's own part of the case runs out of memory,
// the case fails with the message "out of memory".
CompletedCase run_ordinary_case(const SelectedCase& selected, const CaseRunSettings& settings);

// A benchmark measured as a benchmark; never timed, never time-limited.
CompletedCase run_benchmark(const SelectedCase& selected, bool capture);

// A case reported as ignored without being run.
CompletedCase ignored_result(const SelectedCase& selected);

}  // namespace golden
