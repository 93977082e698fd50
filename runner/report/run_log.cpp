// Creating the log file and writing its lines.
// WIRE FORMAT: tools read these lines; their layout must not change.
#include "runner/report/run_log.hpp"

#include <utility>

#include "runner/report/console_text.hpp"

namespace golden {

namespace {

// Turns case results and listed cases into single text lines and writes them to a log file. For a
// result, the outcome's wording comes first, then the case name, then the time if there is one.
// The line is built whole before it goes to the file in one write, and that write's status goes
// straight back to the caller.
std::string outcome_word(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok: return "ok";
        case OutcomeKind::Failed: return "failed";
        case OutcomeKind::FailedWithMessage: return "failed: " + outcome.message;
        case OutcomeKind::Ignored: {
            // The ignore reason comes from the case's descriptor, not from its outcome, and may be
            // missing.
            const auto& message = completed.desc.descriptor->ignore_message;
            return message ? "ignored: " + *message : "ignored";
        }
        case OutcomeKind::Bench: return bench_figures(outcome.bench);
        case OutcomeKind::TimeLimitFailed: return "failed (time limit exceeded)";
    }
    return "";
}

}  // namespace

std::string run_log_line(const CompletedCase& completed) {
    // A case "add" that failed with message "boom" after 0.153s gives "failed: boom add <0.153s>".
    std::string line = outcome_word(completed) + " " + completed.desc.name();
    if (completed.exec_time) line += " <" + case_time_text(*completed.exec_time) + ">";
    return line + "\n";
}

std::string listing_log_line(std::string_view kind_word, std::string_view name) {
    std::string line;
    line.append(kind_word).append(" ").append(name).append("\n");
    return line;
}

IoResult<RunLog> RunLog::create(const std::filesystem::path& path) {
    auto file = LogFile::create(path);
    if (!file.ok()) return Err{std::move(file).error()};
    return RunLog(std::move(file).value());
}

IoStatus RunLog::log_result(const CompletedCase& completed) { return file_.write(run_log_line(completed)); }

IoStatus RunLog::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    return file_.write(listing_log_line(kind_word, desc.name));
}

}  // namespace golden
