// Reporting runner failures.
#include "runner/capture/runner_failure_report.hpp"

#include "runner/capture/failure_report.hpp"
#include "runner/capture/output_capture.hpp"

namespace golden {

void report_runner_failure(const RunnerFailure& failure) {
    // The runner's own thread is never routed, so the report reaches stderr.
    set_thread_route(nullptr);
    write_failure_report(failure.message, failure.where);
}

}  // namespace golden
