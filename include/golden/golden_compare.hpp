// GoldenRun: the golden-file comparisons of one tool run, and what the two
// developer modes add to them.
//
//   GOLDEN_EXPLAIN=1  a failing check of the case is preceded, in the case's
//                     output, by the command, how the tool ended and what it
//                     printed, and for a standard-output mismatch a unified
//                     diff from the golden file to what the tool printed;
//                     for a missing golden file, how to create it; and when
//                     the compiled-in project directory is gone, that
//                     GOLDEN_PROJECT_DIR names another.
//   GOLDEN_APPROVE=1  a golden file that differs from what the tool did, or
//                     is missing, is rewritten with it (atomically) instead of
//                     failing the case; the case's output names each rewritten
//                     file with its diff. Other checks still fail as usual.
//                     Temporaries that a killed approving run left in the
//                     golden directory are removed first.
//
// Each variable counts when it is set to anything but "0"; both are read once
// per run into the toolkit settings (toolkit_settings.hpp), which the GoldenRun
// consults when it is made. Without them a GoldenRun checks exactly what
// check_eq against golden_exit_code and golden_stdout would.
//
// A suite of another project keeps its golden files in a directory of its own
// and names it when it makes each GoldenRun.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "runner/values/source_position.hpp"
#include "runner/cases/failure_note.hpp"
#include "golden/child_process.hpp"

namespace golden::suite {

class GoldenRun {
public:
    // `base` is the case's golden base name. `command` and `output` are the
    // run the comparisons look at; both must outlive the GoldenRun.
    GoldenRun(std::string_view base, const Command& command, const CommandOutput& output);
    // The same comparisons against <directory>/<base>.exitcode and
    // <directory>/<base>.stdout.
    GoldenRun(std::filesystem::path directory, std::string_view base, const Command& command,
              const CommandOutput& output);
    GoldenRun(const GoldenRun&) = delete;
    GoldenRun& operator=(const GoldenRun&) = delete;

    // The tool's exit code against <base>.exitcode: "exit code mismatch for
    // <base>", actual on the left.
    void check_exit_code(SourcePosition where = SourcePosition::current());

    // The tool's standard output against <base>.stdout, byte for byte.
    void check_stdout(SourcePosition where = SourcePosition::current());

private:
    // The golden file of this run with `extension`.
    std::filesystem::path file(std::string_view extension) const;
    std::string explanation() const;
    // Keeps the advice for a missing golden file for the explanation.
    void note_if_missing(std::string_view extension);
    // Rewrites `file` with `actual` when its bytes differ or it is missing.
    void approve(std::string_view extension, std::string_view actual, SourcePosition where) const;

    // Set for golden files outside the suite's golden directory.
    std::optional<std::filesystem::path> directory_;
    std::string base_;
    const Command& command_;
    const CommandOutput& output_;
    bool approving_ = false;
    // Set just before a golden comparison fails, for the explanation.
    std::string mismatch_;
    std::optional<FailureNote> explain_note_;
};

// run_captured for a case body: a tool run that cannot be made fails the
// calling case with `context` and the error, as check_ok does. With
// GOLDEN_EXPLAIN the failure is preceded by an explanation: for a bare name
// that was not found, the command and where the program was looked for;
// otherwise explain_run_failure, which names the program and what is wrong
// with it.
CommandOutput run_tool(const Command& command, std::string_view context,
                       SourcePosition where = SourcePosition::current());

}  // namespace golden::suite
