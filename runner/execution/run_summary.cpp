// Counting results and filing them in the summary's lists.
#include "runner/execution/run_summary.hpp"

namespace golden {

void record_result(RunSummary& summary, const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok:
            ++summary.passed;
            summary.successes.push_back({completed.desc, completed.output});
            break;
        case OutcomeKind::Failed:
            ++summary.failed;
            summary.failures.push_back({completed.desc, completed.output});
            break;
        case OutcomeKind::FailedWithMessage:
            ++summary.failed;
            summary.failures.push_back({completed.desc, completed.output + "note: " + outcome.message});
            break;
        case OutcomeKind::Ignored:
            ++summary.ignored;
            summary.ignores.push_back({completed.desc, completed.output});
            break;
        case OutcomeKind::Bench:
            ++summary.measured;
            summary.metrics.push_back({completed.desc.name(), outcome.bench.median, outcome.bench.spread()});
            break;
        case OutcomeKind::TimeLimitFailed:
            ++summary.failed;
            summary.time_failures.push_back({completed.desc, completed.output});
            break;
    }
}

bool counts_add_up(const RunSummary& summary) {
    return summary.passed + summary.failed + summary.ignored + summary.measured == summary.total;
}

}  // namespace golden
