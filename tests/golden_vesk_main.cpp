// Entry point of the golden suite: refuses an unusable VESK_TIMEOUT before
// anything runs, then hands the arguments and the case registry to the runner.
#include "runner/capture/output_capture.hpp"
#include "runner/execution/run_suite.hpp"
#include "tests/golden_vesk.hpp"
#include "tests/support/tool_launcher.hpp"

int main(int argc, char** argv) {
    if (auto limit = golden::suite::tool_time_limit(); !limit.ok()) {
        (void)golden::write_console_stderr("error: " + limit.error() + "\n");
        return 101;
    }
    auto args = golden::process_arguments(argc, argv);
    return golden::carry_out(golden::run_suite(args, golden::suite::CaseRegistry));
}
