// Running golden case files inside the suite.
#include "golden/case_files/case_file_runner.hpp"

#include <algorithm>
#include <iostream>
#include <system_error>

#include "runner/base/environment.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/capture/thread_identity.hpp"
#include "runner/cases/check.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/platform/files.hpp"
#include "golden/child_process.hpp"
#include "golden/golden_compare.hpp"
#include "golden/golden_files.hpp"
#include "runner/platform/replace_file.hpp"
#include "golden/run_explanation.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "golden/unified_diff.hpp"

namespace golden::case_files {

namespace {

namespace fs = std::filesystem;
using suite::Command;
using suite::CommandOutput;

std::vector<CaseFileEntry>& installed_case_files() {
    static std::vector<CaseFileEntry> entries;
    return entries;
}

suite::DiffColours diff_colours() {
    OutputColours colours = output_colours();
    return suite::DiffColours{colours.red, colours.green, colours.cyan, colours.reset};
}

std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.text()); }

// The command as the suite starts it: the tool under test for "vesk", any
// other program from the search path, with the sandbox environment, the
// file's own settings after it, and the file's input.
Command command_for(const CaseCommand& step, const fs::path& home) {
    Command command = suite::tool_command(home);
    if (step.program != "vesk") command.program = step.program;
    command.args = step.args;
    for (const EnvironmentSetting& setting : step.environment) command.env.push_back({setting.name, setting.value});
    command.input = step.input;
    return command;
}

std::string where(const std::string& path, std::size_t line) { return path + ":" + std::to_string(line); }

std::string stream_difference(const std::string& path, const CaseCommand& step, std::string_view stream_name,
                              std::span<const PatternLine> patterns, std::string_view actual) {
    const std::string expected = expected_text(patterns, actual);
    return "  " + std::string(stream_name) + " differs:\n" +
           suite::unified_diff(expected, actual, where(path, step.line) + " (" + std::string(stream_name) + ")",
                               std::string(stream_name) + " of the command", diff_colours());
}

}  // namespace

Result<std::vector<CaseFileEntry>, std::string> find_case_files(const fs::path& directory) {
    std::error_code error;
    fs::directory_iterator entries(directory, error);
    if (error) return Err{"cannot read the case file directory " + utf8_of(directory) + ": " + error.message()};
    std::vector<CaseFileEntry> found;
    for (const fs::directory_entry& entry : entries) {
        const fs::path& file = entry.path();
        if (file.extension() != fs::path(kCaseFileExtension)) continue;
        if (!entry.is_regular_file(error)) continue;
        found.push_back(CaseFileEntry{std::string(kCaseNamePrefix) + utf8_of(file.stem()), file});
    }
    std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return found;
}

Result<std::vector<CaseFileEntry>, std::string> case_files_from_environment() {
    std::optional<std::string> directory = read_environment_variable("GOLDEN_CASE_FILES");
    if (!directory || directory->empty()) return std::vector<CaseFileEntry>{};
    std::error_code error;
    if (!fs::is_directory(path_from_utf8(*directory), error)) {
        return Err{"GOLDEN_CASE_FILES should name a directory of case files, got `" + *directory + "`"};
    }
    return find_case_files(path_from_utf8(*directory));
}

void install_case_files(std::vector<CaseFileEntry> entries) { installed_case_files() = std::move(entries); }

std::vector<CaseDescriptor> case_file_descriptors(const std::vector<CaseFileEntry>& entries) {
    std::vector<CaseDescriptor> descriptors;
    for (const CaseFileEntry& entry : entries) {
        CaseDescriptor descriptor;
        descriptor.name = entry.name;
        descriptor.source_path = suite::repository_path(entry.file);
        descriptor.start_line = descriptor.end_line = 1;
        descriptor.start_col = descriptor.end_col = 1;
        descriptor.kind = CaseKind::Integration;
        descriptor.case_fn = &run_named_case_file;
        descriptors.push_back(std::move(descriptor));
    }
    std::sort(descriptors.begin(), descriptors.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return descriptors;
}

std::vector<CaseDescriptor> with_case_files(std::span<const CaseDescriptor> cases,
                                            const std::vector<CaseFileEntry>& entries) {
    std::vector<CaseDescriptor> all(cases.begin(), cases.end());
    for (CaseDescriptor& descriptor : case_file_descriptors(entries)) all.push_back(std::move(descriptor));
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return all;
}

FailureText run_named_case_file() {
    const std::string name = current_thread_name();
    const std::vector<CaseFileEntry>& entries = installed_case_files();
    auto found = std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.name == name; });
    if (found == entries.end()) fail("no case file is installed for the case " + name);
    run_case_file(found->file);
    return std::nullopt;
}

std::string mismatch_text(const std::string& path, const CaseCommand& step, const CommandResult& result,
                          bool every_stream) {
    std::string text = where(path, step.line) + ": `" + step.command_text + "` did not do what the case file records\n";
    bool shown = false;
    if (step.exit_code != result.exit_code) {
        text += "  exit code: expected " + std::to_string(*step.exit_code) + ", got " +
                std::to_string(result.exit_code) + "\n";
        shown = true;
    }
    if ((every_stream || !shown) && !stream_matches(step.stdout_lines, result.stdout_bytes)) {
        text += stream_difference(path, step, "standard output", step.stdout_lines, result.stdout_bytes);
        shown = true;
    }
    if ((every_stream || !shown) && !stream_matches(step.stderr_lines, result.stderr_bytes)) {
        text += stream_difference(path, step, "standard error", step.stderr_lines, result.stderr_bytes);
    }
    return text + "GOLDEN_APPROVE=1 records what the command did into the case file";
}

void run_case_file(const fs::path& file) {
    const std::string path = suite::repository_path(file);
    auto read = platform::read_whole_file(file);
    if (!read) fail("Failed to read " + utf8_of(file) + ": " + message_text(read.error()));
    const std::string original = std::move(read).value();
    auto parsed = parse_case_file(original);
    if (!parsed) fail(where(path, parsed.error().line) + ": " + parsed.error().message);
    const CaseFile& case_file = parsed.value();

    const bool approving = suite::golden_mode_on("GOLDEN_APPROVE");
    const bool explaining = suite::golden_mode_on("GOLDEN_EXPLAIN");
    if (!approving) {
        for (const CaseCommand& step : case_file.commands) {
            if (step.exit_code) continue;
            fail(where(path, step.line) + ": `" + step.command_text +
                 "` has no recorded expectations (no '? <exit code>' line); GOLDEN_APPROVE=1 records them");
        }
    }

    if (approving) suite::clear_abandoned_temporaries(file.parent_path());
    suite::SandboxHome home = suite::make_sandbox_home();
    std::vector<CommandResult> results;
    for (const CaseCommand& step : case_file.commands) {
        const Command command = command_for(step, home.path());
        const CommandOutput output =
            suite::run_tool(command, where(path, step.line) + ": could not run `" + step.command_text + "` (" +
                                            command.program + ")");
        CommandResult result{suite::exit_code_of(output), text_of(output.stdout_bytes), text_of(output.stderr_bytes)};
        if (!approving && !command_matches(step, result)) {
            std::string message = mismatch_text(path, step, result, explaining);
            // What differs leads, so that the failure's first line says it
            // in words; the tool run follows.
            if (explaining) message += "\n" + suite::explain_tool_run(command, output);
            fail(message);
        }
        results.push_back(std::move(result));
    }
    if (!approving) return;

    const std::string approved = approved_text(case_file, results);
    if (approved == original) return;
    if (IoStatus written = platform::replace_file(file, approved); written.failed()) {
        fail("GOLDEN_APPROVE could not write " + utf8_of(file) + ": " + message_text(written.error()));
    }
    std::cout << "GOLDEN_APPROVE: rewrote " << path << "\n"
              << suite::unified_diff(original, approved, path, path, diff_colours()) << std::flush;
}

}  // namespace golden::case_files
