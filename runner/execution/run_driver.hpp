// The run itself: selection and order, scheduling of the cases on threads of
// their own, benchmarks, and the events that feed the report and the summary.
#pragma once

#include <chrono>
#include <functional>
#include <span>
#include <variant>

#include "runner/values/io_error.hpp"
#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/values/result.hpp"
#include "runner/base/runner_failure.hpp"
#include "runner/base/output_limit.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/execution/case_thread.hpp"

namespace golden {

// An output error ends the run with the I/O error report; a runner failure
// with the failure report on thread "main".
using RunError = std::variant<IoError, RunnerFailure>;

struct RunSettings {
    std::size_t concurrency = 1;
    // A case still running this long after its start is reported once.
    Nanoseconds warning_after = std::chrono::seconds(60);
    // Told of an error that ends the run as soon as it happens, before the
    // driver waits for the cases still running, so its report is not delayed.
    std::function<void(const RunError&)> on_error;
    // What the cases' own output may colour itself with, decided with the
    // report's colours.
    OutputColours case_colours;
    // The bytes shown of each output stream of a case (output_limit).
    std::size_t output_limit = kDefaultOutputLimit;
    // The stack size of case threads (case_stack_size).
    std::size_t case_stack_size = kDefaultCaseStackSize;
};

// Runs the selected cases of `table`, reporting every event to `report` (the
// formatter, or a fan-out that adds the log), and answers whether the run
// succeeded. Cases abandoned by --fail-fast are waited for before this
// returns, so that their sandboxes and children are cleaned up. A cancelled
// run starts no more cases and ends once those running have finished.
Result<bool, RunError> execute_run(const RunOptions& options, std::span<const CaseDescriptor> table,
                                   ReportFormatter& report, const RunSettings& settings);

// The width to which padded names are filled: the name length of the last
// entry among those with the greatest padded length (a benchmark's is its
// name length, every other entry's 0).
std::size_t name_width_of(std::span<const CaseDescriptor> table);

}  // namespace golden
