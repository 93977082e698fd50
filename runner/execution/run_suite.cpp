// run_suite: parse the command line, then list or run, and turn every error of
// the runner's own work into its message and exit status 101.
#include "runner/execution/run_suite.hpp"

#include <iostream>
#include <cstdlib>

#include "runner/execution/concurrency.hpp"
#include "runner/base/environment.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/capture/fatal_failure_hook.hpp"
#include "runner/selection/listing.hpp"
#include "runner/cli/options.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/report/make_report_formatter.hpp"
#include "runner/report/terminal/output_colours_of.hpp"
#include "runner/report/report_files.hpp"
#include "runner/report/run_log.hpp"
#include "runner/capture/route_inheritance.hpp"
#include "runner/capture/runner_failure_report.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/host_name.hpp"
#include "runner/platform/process_text.hpp"
#include "runner/platform/signals.hpp"

namespace golden {

namespace {

constexpr int kFailureStatus = 101;

[[noreturn]] void end_with_status(int status) {
    // An interruption ends the process by its signal, whatever failed on the
    // way (a blocked write or open it ended fails with EINTR).
    if (int signal = platform::interruption_signal(); signal != 0) platform::end_by_signal(signal);
    std::cout.flush();
    std::exit(status);
}

void report_io_error(const IoError& error) {
    // What an interruption ended (a blocked write or open) is no error of
    // its own: the process ends by the signal.
    if (platform::interruption_signal() != 0) return;
    (void)write_console_stderr("error: io error when listing tests: " + describe(error) + "\n");
}

[[noreturn]] void end_with_io_error(const IoError& error) {
    report_io_error(error);
    end_with_status(kFailureStatus);
}

void report_run_error(const RunError& error) {
    if (auto io = std::get_if<IoError>(&error)) report_io_error(*io);
    else report_runner_failure(std::get<RunnerFailure>(error));
}

// Every entry's function must be fixed when the executable is built.
void refuse_dynamic_cases(std::span<const CaseDescriptor> table) {
    for (const CaseDescriptor& desc : table) {
        if (std::holds_alternative<DynamicCaseFn>(desc.case_fn)) {
            end_with_runner_failure(RunnerFailure(
                "non-static tests passed to run_suite, the entry for tests fixed when the executable is built"));
        }
    }
}

// Tells the CI system that started a shard that this run understood sharding.
void touch_shard_status_file(const RunOptions& options) {
    if (!options.shard_status_file) return;
    IoStatus touched = platform::touch_file(*options.shard_status_file);
    if (touched.failed()) {
        (void)write_console_stderr("error: cannot touch " + utf8_of(*options.shard_status_file) +
                                   ", the file named by TEST_SHARD_STATUS_FILE: " + describe(touched.error()) + "\n");
        end_with_status(kFailureStatus);
    }
}

// Report, log file and start instant, then the run. Answers whether it succeeded.
bool run_cases(const RunOptions& options, std::span<const CaseDescriptor> table, const Environment& environment) {
    auto concurrency = determine_concurrency(options, environment);
    if (!concurrency.ok()) end_with_runner_failure(concurrency.error());
    auto formatter = make_report_formatter(options, environment, name_width_of(table), concurrency.value() > 1);
    // Report files: one more listener beside the console report.
    if (ReportFilePaths paths = report_file_paths(environment); paths.any()) {
        formatter = with_report_files(std::move(formatter), std::make_unique<ReportFiles>(std::move(paths),
                                      ReportSettings{.show_output = options.show_output}, platform::host_name()));
    }
    set_output_colours(report_output_colours(options, environment));

    std::optional<RunLog> log;
    if (options.logfile) {
        auto created = RunLog::create(*options.logfile);
        if (!created.ok()) end_with_io_error(created.error());
        log.emplace(std::move(created.value()));
    }
    ResultLogger log_result;
    if (log) log_result = [&log](const CompletedCase& completed) { return log->log_result(completed); };

    RunSettings settings;
    settings.concurrency = concurrency.value();
    settings.on_error = report_run_error;  // reported at once; the exit waits for running cases
    auto outcome = execute_run(options, table, *formatter, log_result, settings);
    if (platform::interruption_signal() != 0) return false;
    if (!outcome.ok()) end_with_status(kFailureStatus);
    return outcome.value();
}

}  // namespace

std::vector<std::string> process_arguments(int argc, char** argv) {
    return platform::command_line_arguments(argc, argv);
}

void run_suite(std::span<const std::string> args, std::span<const CaseDescriptor> table) {
    // A closed standard output must be a write error like any other, not a
    // signal that kills the process. Children get the default back.
    platform::ignore_broken_pipe();
    // A closed standard stream must stay a write error: no file the runner
    // opens may take its number.
    platform::reserve_closed_standard_streams();
    // Line ends stay a single line feed on every platform.
    platform::use_binary_standard_streams();
    // Cases wait for the tools they start, which an inherited "ignore" of the
    // child-ended signal would make impossible.
    platform::restore_child_signal_default();

    Environment environment = Environment::from_process();
    set_backtrace_mode(backtrace_mode_from(environment));
    refuse_dynamic_cases(table);
    ParseAnswer answer = parse_options(args, environment);
    if (auto help = std::get_if<HelpRequested>(&answer)) {
        if (auto error = write_console_stdout(help->text); error.failed()) end_with_io_error(error.error());
        return;
    }
    if (auto error = std::get_if<OptionsError>(&answer)) {
        (void)write_console_stderr("error: " + error->text + "\n");
        end_with_status(kFailureStatus);
    }
    if (auto failure = std::get_if<RunnerFailure>(&answer)) end_with_runner_failure(*failure);
    const RunOptions& options = std::get<RunOptions>(answer);
    if (options.logfile) (void)write_console_stderr("warning: `--logfile` is deprecated");

    if (options.list) {
        auto writer = make_listing_formatter(options, environment);
        if (auto error = list_cases(options, table, *writer); error.failed()) end_with_io_error(error.error());
        return;
    }

    touch_shard_status_file(options);
    // Ctrl-C or a cancelled job: running tools are ended, cases finish and
    // remove their sandboxes, then the process ends by the same signal.
    platform::install_interruption_handlers();
    bool succeeded;
    if (options.no_capture) {
        succeeded = run_cases(options, table, environment);
    } else {
        FatalFailureHook hook;
        RouteInheritance inheritance;
        succeeded = run_cases(options, table, environment);
    }
    if (int signal = platform::interruption_signal(); signal != 0) {
        std::cout.flush();
        platform::end_by_signal(signal);
    }
    platform::restore_interruption_handlers();
    if (!succeeded) end_with_status(kFailureStatus);
}

}  // namespace golden
