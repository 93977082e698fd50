// Entry point of the golden suite: installs the suite's profile (the tool
// vesk, its sandbox environment and home; tests/golden_vesk_profile.hpp),
// reads the toolkit's settings once and refuses an unusable VESK_TIMEOUT,
// GOLDEN_CASE_TIMEOUT, GOLDEN_COMMAND_TIMEOUT or GOLDEN_CASE_FILES before
// anything runs, then hands the arguments and every case marked in the
// program (with the case files' cases when GOLDEN_CASE_FILES names a
// directory) to the runner. The program's cases are the suite's
// CaseRegistry; taking them from the program's registry means a case marked
// in any file linked in is run.
#include "golden/case_files/case_file_runner.hpp"
#include "runner/base/environment.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/cases/case_markers.hpp"
#include "runner/execution/run_suite.hpp"
#include "golden/toolkit_settings.hpp"
#include "tests/golden_vesk_profile.hpp"

int main(int argc, char** argv) {
    golden::suite::install_suite_profile(golden::suite::vesk_profile());
    const golden::Environment environment = golden::Environment::from_process();
    auto settings = golden::suite::read_toolkit_settings(environment);
    if (!settings.ok()) {
        (void)golden::write_console_stderr("error: " + settings.error() + "\n");
        return 101;
    }
    golden::suite::install_toolkit_settings(std::move(settings).value());
    auto case_files = golden::case_files::case_files_from_environment(environment);
    if (!case_files.ok()) {
        (void)golden::write_console_stderr("error: " + case_files.error() + "\n");
        return 101;
    }
    auto args = golden::process_arguments(argc, argv);
    const std::vector<golden::CaseDescriptor> marked = golden::program_registry(golden::CaseKind::Integration);
    if (golden::case_files::case_file_count(case_files.value()) == 0) {
        return golden::carry_out(golden::run_suite(args, marked));
    }
    auto cases = golden::case_files::with_case_files(marked, case_files.value());
    golden::case_files::install_case_files(std::move(case_files).value());
    return golden::carry_out(golden::run_suite(args, cases));
}
