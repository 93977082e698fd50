// run_suite: parse the command line, then list or run, and turn every error of
// the runner's own work into its message and exit status 101. The process is
// ended by the caller (carry_out), never in here.
#include "runner/execution/run_suite.hpp"

#include <iostream>

#include "runner/base/environment.hpp"
#include "runner/base/run_under_way.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/failure_report.hpp"
#include "runner/capture/fatal_failure_hook.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/capture/route_inheritance.hpp"
#include "runner/capture/runner_failure_report.hpp"
#include "runner/cli/environment_settings.hpp"
#include "runner/cli/options.hpp"
#include "runner/execution/case_thread.hpp"
#include "runner/execution/concurrency.hpp"
#include "runner/execution/listing.hpp"
#include "runner/execution/run_driver.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/host_name.hpp"
#include "runner/platform/process_text.hpp"
#include "runner/platform/signals.hpp"
#include "runner/report/make_report_formatter.hpp"
#include "runner/report/report_fan_out.hpp"
#include "runner/report/report_files.hpp"
#include "runner/report/slowest_cases.hpp"
#include "runner/report/terminal/run_colours.hpp"

namespace golden {

namespace {

constexpr ExitWithStatus kSuccess{0};
constexpr ExitWithStatus kFailure{101};

void report_io_error(const IoError& error) {
    // What an interruption ended (a blocked write or open) is no error of
    // its own: the process ends by the signal.
    if (platform::interruption_signal() != 0) return;
    (void)write_console_stderr("error: io error when listing tests: " + describe(error) + "\n");
}

// A report file that cannot be written, or may not be: its message names the
// file and its variable. (An interruption that ended a write is no error.)
void report_file_error(const IoError& error) {
    if (platform::interruption_signal() != 0 && error.kind == IoErrorKind::Interrupted) return;
    (void)write_console_stderr("error: " + error.message + "\n");
}

void report_run_error(const RunError& error) {
    if (auto io = std::get_if<IoError>(&error)) report_io_error(*io);
    else report_runner_failure(std::get<RunnerFailure>(error));
}

// The fixed error line of a log file that cannot be created does not name
// it; with GOLDEN_EXPLAIN on, a line after it does.
void explain_log_file_failure(const RunOptions& options, const EnvironmentSettings& settings) {
    if (!options.logfile || !settings.explain) return;
    (void)write_console_stderr("GOLDEN_EXPLAIN: the log file " + utf8_of(*options.logfile) +
                               " (--logfile) could not be created\n");
}

// Every entry's function must be fixed when the executable is built.
std::optional<RunnerFailure> refuse_dynamic_cases(std::span<const CaseDescriptor> table) {
    for (const CaseDescriptor& desc : table) {
        if (std::holds_alternative<DynamicCaseFn>(desc.case_fn)) {
            return RunnerFailure(
                "non-static tests passed to run_suite, the entry for tests fixed when the executable is built");
        }
    }
    return std::nullopt;
}

// Tells the CI system that started a shard that this run understood sharding.
bool touch_shard_status_file(const RunOptions& options) {
    if (!options.shard_status_file) return true;
    IoStatus touched = platform::touch_file(*options.shard_status_file);
    if (touched.failed()) {
        (void)write_console_stderr("error: cannot touch " + utf8_of(*options.shard_status_file) +
                                   ", the file named by TEST_SHARD_STATUS_FILE: " + describe(touched.error()) + "\n");
        return false;
    }
    return true;
}

// Report, log file and start instant, then the run. Answers the exit status;
// an interruption is the caller's to see.
ExitWithStatus run_cases(const RunOptions& options, std::span<const CaseDescriptor> table,
                         const Environment& environment, const EnvironmentSettings& environment_settings) {
    auto concurrency = determine_concurrency(options, environment);
    if (!concurrency.ok()) {
        report_runner_failure(concurrency.error());
        return kFailure;
    }
    RunColours colours = decide_run_colours(options, environment);
    auto formatter =
        make_report_formatter(options, std::move(colours.sink), name_width_of(table), concurrency.value() > 1);
    auto report = report_with_log(*formatter, options.logfile);
    if (!report.ok()) {
        report_io_error(report.error());
        explain_log_file_failure(options, environment_settings);
        return kFailure;
    }
    // Report files: one more listener beside the console report, refused
    // here, before any case runs, when a path names what a report may not
    // be written to.
    ReportFiles* files = nullptr;
    if (ReportFilePaths paths = report_file_paths(environment); paths.any()) {
        auto listener = std::make_unique<ReportFiles>(
            std::move(paths), ReportSettings{.show_output = options.show_output}, platform::host_name());
        if (IoStatus opened = listener->open(); opened.failed()) {
            report_file_error(opened.error());
            return kFailure;
        }
        files = listener.get();
        report.value().add_listener(std::move(listener));
    }
    const bool console_format = options.format == ReportFormat::Pretty || options.format == ReportFormat::Terse;
    if (environment_settings.slowest != 0 && console_format) {
        report.value().add_listener(
            std::make_unique<SlowestCases>(ReportSink::plain(standard_output()), environment_settings.slowest));
    }

    // The toolkit starts the guard with the run's first tool or sandbox.
    RunUnderWay this_run;
    RunSettings settings;
    settings.concurrency = concurrency.value();
    // Reported at once; the end waits for running cases.
    settings.on_error = [files](const RunError& error) {
        if (files && files->failure()) report_file_error(*files->failure());
        else report_run_error(error);
    };
    settings.case_colours = std::move(colours.for_cases);
    settings.output_limit = environment_settings.output_limit;
    settings.case_stack_size = case_stack_size(environment_settings.min_stack);
    auto outcome = execute_run(options, table, report.value(), settings);
    // Interrupted or broken off: the report files get the cases that finished.
    if (files) {
        if (IoStatus written = files->write_unended(); written.failed()) {
            report_file_error(written.error());
            return kFailure;
        }
    }
    if (!outcome.ok() || !outcome.value()) return kFailure;
    return kSuccess;
}

SuiteEnding list_or_run(std::span<const std::string> args, std::span<const CaseDescriptor> table) {
    Environment environment = Environment::from_process();
    set_backtrace_mode(backtrace_mode_from(environment));
    if (auto failure = refuse_dynamic_cases(table)) {
        report_runner_failure(*failure);
        return kFailure;
    }
    ParseAnswer answer = parse_options(args, environment);
    if (auto help = std::get_if<HelpRequested>(&answer)) {
        if (auto error = write_console_stdout(help->text); error.failed()) {
            report_io_error(error.error());
            return kFailure;
        }
        return kSuccess;
    }
    if (auto error = std::get_if<OptionsError>(&answer)) {
        (void)write_console_stderr("error: " + error->text + "\n");
        return kFailure;
    }
    if (auto failure = std::get_if<RunnerFailure>(&answer)) {
        report_runner_failure(*failure);
        return kFailure;
    }
    const RunOptions& options = std::get<RunOptions>(answer);
    // The runner's settings, taken from the one snapshot of the environment
    // above; an unusable value stops the run before it lists or runs anything.
    auto settings = read_environment_settings(environment);
    if (!settings) {
        (void)write_console_stderr("error: " + settings.error() + "\n");
        return kFailure;
    }
    if (options.logfile) (void)write_console_stderr("warning: `--logfile` is deprecated");

    if (options.list) {
        auto writer = make_listing_formatter(options);
        auto report = report_with_log(*writer, options.logfile);
        if (!report.ok()) {
            report_io_error(report.error());
            explain_log_file_failure(options, settings.value());
            return kFailure;
        }
        if (auto error = list_cases_to(options, table, report.value()); error.failed()) {
            report_io_error(error.error());
            return kFailure;
        }
        return kSuccess;
    }

    if (!touch_shard_status_file(options)) return kFailure;
    // Ctrl-C or a cancelled job: running tools are ended, cases finish and
    // remove their sandboxes, then the process ends by the same signal.
    platform::install_interruption_handlers();
    ExitWithStatus status;
    if (options.no_capture) {
        status = run_cases(options, table, environment, settings.value());
    } else {
        FatalFailureHook hook;
        RouteInheritance inheritance;
        status = run_cases(options, table, environment, settings.value());
    }
    const int signal = platform::interruption_signal();
    platform::restore_interruption_handlers();
    if (signal != 0) return EndBySignal{signal};
    return status;
}

}  // namespace

std::vector<std::string> process_arguments(int argc, char** argv) {
    return platform::command_line_arguments(argc, argv);
}

SuiteEnding run_suite(std::span<const std::string> args, std::span<const CaseDescriptor> table) {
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
    return list_or_run(args, table);
}

int carry_out(const SuiteEnding& ending) {
    std::cout.flush();
    if (auto by_signal = std::get_if<EndBySignal>(&ending)) platform::end_by_signal(by_signal->signal);
    return std::get<ExitWithStatus>(ending).status;
}

}  // namespace golden
