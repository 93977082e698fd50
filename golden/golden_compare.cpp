// The golden comparisons with their explain and approve modes.
#include "golden/golden_compare.hpp"

#include <filesystem>
#include <iostream>

#include "runner/values/utf8_path.hpp"
#include "runner/cases/check.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/capture/output_capture.hpp"
#include "runner/platform/files.hpp"
#include "golden/golden_files.hpp"
#include "golden/project_dir.hpp"
#include "runner/platform/replace_file.hpp"
#include "golden/run_explanation.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden/unified_diff.hpp"

namespace golden::suite {

namespace {

// The diff colours of the report the case's output appears in.
DiffColours diff_colours() {
    OutputColours colours = output_colours();
    return DiffColours{colours.red, colours.green, colours.cyan, colours.reset};
}

}  // namespace

CommandOutput run_tool(const Command& command, std::string_view context, SourcePosition where) {
    IoResult<CommandOutput> ran = run_captured(command);
    if (ran.ok() || !toolkit_settings().explain) return check_ok(std::move(ran), context, where);
    std::optional<FailureNote> note;
    // A bare name that was not found: where it was looked for. Read now, as
    // the search is the one the failed start made.
    std::optional<platform::ProgramSearch> search;
    if (ran.error().kind == IoErrorKind::NotFound) search = platform::program_search(command.program);
    if (search) {
        note.emplace([&command, search] { return explain_program_not_found(command, platform::native_shell(), search); });
    } else {
        note.emplace([&command, error = ran.error()] { return explain_run_failure(command, error); });
    }
    return check_ok(std::move(ran), context, where);
}

GoldenRun::GoldenRun(std::string_view base, const Command& command, const CommandOutput& output)
    : base_(base), command_(command), output_(output), approving_(toolkit_settings().approve) {
    if (toolkit_settings().explain) explain_note_.emplace([this] { return explanation(); });
    if (approving_) clear_abandoned_temporaries(golden_dir());
}

GoldenRun::GoldenRun(std::filesystem::path directory, std::string_view base, const Command& command,
                     const CommandOutput& output)
    : GoldenRun(base, command, output) {
    directory_ = std::move(directory);
    if (approving_) clear_abandoned_temporaries(*directory_);
}

std::filesystem::path GoldenRun::file(std::string_view extension) const {
    if (!directory_) return golden_file(base_, extension);
    return *directory_ / (base_ + std::string(extension));
}

void GoldenRun::check_exit_code(SourcePosition where) {
    const std::int32_t actual = exit_code_of(output_);
    if (approving_) {
        approve(".exitcode", std::to_string(actual) + "\n", where);
        return;
    }
    note_if_missing(".exitcode");
    const std::int32_t golden = exit_code_from_file(file(".exitcode"), where);
    if (explain_note_ && actual != golden) {
        mismatch_ = "GOLDEN_EXPLAIN: the exit code differs from " + repository_path(file(".exitcode")) +
                    ", which holds " + std::to_string(golden) + "\n";
    }
    check_eq(actual, golden, "exit code mismatch for " + base_, where);
}

void GoldenRun::check_stdout(SourcePosition where) {
    if (approving_) {
        approve(".stdout", bytes_text(output_.stdout_bytes), where);
        return;
    }
    note_if_missing(".stdout");
    const Bytes golden = bytes_from_file(file(".stdout"), where);
    // Only GOLDEN_EXPLAIN shows the diff; without it a mismatch fails on
    // the comparison alone.
    if (explain_note_ && output_.stdout_bytes != golden) {
        const std::string path = repository_path(file(".stdout"));
        const std::string what_differs = "standard output differs from " + path;
        mismatch_ = "GOLDEN_EXPLAIN: " + what_differs + ":\n" +
                    unified_diff(bytes_text(golden), bytes_text(output_.stdout_bytes), path,
                                 "standard output of the tool", diff_colours());
        // The failure's first line says in words what differs, for the
        // report files' failure message; the byte lists follow as ever.
        check_eq(output_.stdout_bytes, golden, what_differs, where);
    }
    check_eq(output_.stdout_bytes, golden, where);
}

void GoldenRun::note_if_missing(std::string_view extension) {
    // The command that re-records the project's own golden files is known;
    // another suite's is not.
    auto advice = directory_ ? missing_golden_advice(file(extension)) : missing_golden_advice(file(extension), base_);
    if (advice) mismatch_ = *advice;
}

// What failed leads (which stream or exit code differs from which golden
// file, with its diff, or the golden file that is missing); how the tool was
// run and what it printed follow.
std::string GoldenRun::explanation() const {
    std::string project = directory_ ? std::string() : project_dir_advice().value_or("");
    return mismatch_ + project + explain_tool_run(command_, output_);
}

void GoldenRun::approve(std::string_view extension, std::string_view actual, SourcePosition where) const {
    const std::filesystem::path file = this->file(extension);
    auto current = platform::read_whole_file(file);
    if (current && current.value() == actual) return;
    // An exit code written another way ("0" without a line feed, " +0 ") stays.
    if (current && extension == ".exitcode") {
        auto golden = parse_exit_code(current.value());
        if (golden && std::to_string(golden.value()) + "\n" == actual) return;
    }
    if (IoStatus written = platform::replace_file(file, actual); written.failed()) {
        fail("GOLDEN_APPROVE could not write " + utf8_of(file) + ": " + message_text(written.error()), where);
    }
    const std::string path = repository_path(file);
    const bool created = !current && current.error().kind == IoErrorKind::NotFound;
    const std::string diff = unified_diff(current ? std::string_view(current.value()) : std::string_view(), actual,
                                          created ? "/dev/null" : path, path, diff_colours());
    // On the console too, where the case's own output is not shown for a
    // passing case: an approving run names every file it wrote.
    (void)write_console_stderr(std::string("GOLDEN_APPROVE: ") + (created ? "created " : "rewrote ") + path + "\n");
    std::cout << "GOLDEN_APPROVE: " << (created ? "created " : "rewrote ") << path
              << (diff.empty() ? " (empty)\n" : "\n" + diff) << std::flush;
}

}  // namespace golden::suite
