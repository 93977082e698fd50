// Counting results and filing them in the summary's lists.
#include "runner/execution/run_summary.hpp"

namespace golden {

// Each branch raises exactly one of the four counters that counts_add_up sums. The outcome
// reference stays usable after the moves because they take only the desc and output members.
void record_result(RunSummary& summary, CompletedCase&& completed, bool list_successes) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok:
            ++summary.passed;
            if (list_successes) summary.successes.push_back({std::move(completed.desc), std::move(completed.output)});
            break;
        case OutcomeKind::Failed:
            ++summary.failed;
            summary.failures.push_back({std::move(completed.desc), std::move(completed.output)});
            break;
        case OutcomeKind::FailedWithMessage:
            ++summary.failed;
            // This must come before the move below, which hands the output over to the failures
            // list.
            completed.output.append("note: ").append(outcome.message);
            summary.failures.push_back({std::move(completed.desc), std::move(completed.output)});
            break;
        case OutcomeKind::Ignored:
            ++summary.ignored;
            summary.ignores.push_back({std::move(completed.desc), std::move(completed.output)});
            break;
        case OutcomeKind::Bench:
            ++summary.measured;
            // Only the name and the figures are kept; a benchmark's captured output is not filed.
            summary.metrics.push_back({completed.desc.name(), outcome.bench.median, outcome.bench.spread()});
            break;
        case OutcomeKind::TimeLimitFailed:
            // Shares the failed counter but has its own list, so two failures and one overrun give
            // failed 3 with failures holding 2.
            ++summary.failed;
            summary.time_failures.push_back({std::move(completed.desc), std::move(completed.output)});
            break;
    }
}

bool counts_add_up(const RunSummary& summary) {
    return summary.passed + summary.failed + summary.ignored + summary.measured == summary.total;
}

}  // namespace golden
