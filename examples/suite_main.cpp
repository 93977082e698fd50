// The example suite: every case marked in the program (the library of cases
// is linked whole) and the case files in cases/, run by the runner with the
// suite's profile and the toolkit's settings installed.
#include <golden/case_files/case_file_runner.hpp>
#include <golden/runner/base/environment.hpp>
#include <golden/runner/capture/output_capture.hpp>
#include <golden/runner/cases/case_markers.hpp>
#include <golden/runner/execution/run_suite.hpp>
#include <golden/toolkit_settings.hpp>

#include "cli_tools.hpp"

int main(int argc, char** argv) {
    golden::suite::install_suite_profile(examples::tally_profile());
    // The toolkit's settings, read once: an unusable value stops the run here.
    auto settings = golden::suite::read_toolkit_settings(golden::Environment::from_process());
    if (!settings.ok()) {
        (void)golden::write_console_stderr("error: " + settings.error() + "\n");
        return 101;
    }
    golden::suite::install_toolkit_settings(std::move(settings).value());
    auto case_files = golden::case_files::find_case_files(examples::examples_dir() / "cases");
    if (!case_files.ok()) {
        (void)golden::write_console_stderr("error: " + case_files.error() + "\n");
        return 101;
    }
    const std::vector<golden::CaseDescriptor> marked = golden::program_registry(golden::CaseKind::Integration);
    auto cases = golden::case_files::with_case_files(marked, case_files.value());
    golden::case_files::install_case_files(std::move(case_files).value());
    return golden::carry_out(golden::run_suite(golden::process_arguments(argc, argv), cases));
}
