// Entry point of the golden suite: refuses an unusable VESK_TIMEOUT or
// GOLDEN_CASE_TIMEOUT or GOLDEN_CASE_FILES before anything runs, then hands the
// arguments and the case registry (with the case files' cases when
// GOLDEN_CASE_FILES names a directory) to the runner.
#include "golden/case_files/case_file_runner.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/execution/run_suite.hpp"
#include "tests/golden_vesk.hpp"
#include "golden/tool_launcher.hpp"

int main(int argc, char** argv) {
    for (auto limit : {golden::suite::tool_time_limit(), golden::suite::case_time_limit()}) {
        if (!limit.ok()) {
            (void)golden::write_console_stderr("error: " + limit.error() + "\n");
            return 101;
        }
    }
    auto case_files = golden::case_files::case_files_from_environment();
    if (!case_files.ok()) {
        (void)golden::write_console_stderr("error: " + case_files.error() + "\n");
        return 101;
    }
    auto args = golden::process_arguments(argc, argv);
    if (case_files.value().empty()) return golden::carry_out(golden::run_suite(args, golden::suite::CaseRegistry));
    auto cases = golden::case_files::with_case_files(golden::suite::CaseRegistry, case_files.value());
    golden::case_files::install_case_files(std::move(case_files).value());
    return golden::carry_out(golden::run_suite(args, cases));
}
