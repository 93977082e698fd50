// The terse console report.
#include "runner/report/terse_report.hpp"

#include "runner/report/console_text.hpp"
#include "runner/report/summary_line.hpp"

namespace golden {

namespace {

// A progress line holds this many result characters before its count.
constexpr std::size_t kLineLength = 88;

}  // namespace

TerseReport::TerseReport(ReportSink sink, ReportSettings settings)
    : out_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus TerseReport::begin_listing() { return out_.status(); }

IoStatus TerseReport::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    out_.text(listed_case_line(desc.name, kind_word));
    return out_.status();
}

IoStatus TerseReport::end_listing(const ListingCounts&) { return out_.status(); }

IoStatus TerseReport::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    // Kept as the total in each progress count; report_run_end also compares it with 1 to
    // recognise a single-case run.
    announced_ = count;
    out_.text(header_line(count, shuffle_seed));
    return out_.status();
}

// In a serial run a benchmark's label is written before it runs, and report_case_result completes
// the line. In a parallel run other cases may report in between, so the label waits for the
// result. admit_positions gives PadRight to measured benchmarks only, so ordinary cases write
// nothing here.
IoStatus TerseReport::report_case_start(const MarkedDescriptor& desc) {
    if (!settings_.parallel && desc.padding == PaddingMark::PadRight) {
        out_.text(case_label(desc, settings_.name_width));
    }
    return out_.status();
}

IoStatus TerseReport::report_case_timeout(const MarkedDescriptor& desc) {
    out_.text(timeout_line(desc.name()));
    return out_.status();
}

IoStatus TerseReport::report_case_result(const CompletedCase& completed) {
    switch (completed.outcome.kind) {
        case OutcomeKind::Ok: write_short_result(".", ReportColor::Green); break;
        case OutcomeKind::Ignored: write_short_result("i", ReportColor::Yellow); break;
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithMessage:
        case OutcomeKind::TimeLimitFailed: write_failure_line(completed); break;
        // A benchmark raises neither reported_ nor line_chars_, so progress counts leave it out.
        case OutcomeKind::Bench:
            if (settings_.parallel) out_.text(case_label(completed.desc, settings_.name_width));
            out_.word("bench", ReportColor::Cyan);
            out_.text(": " + bench_figures(completed.outcome.bench) + "\n");
            break;
    }
    return out_.status();
}

void TerseReport::write_short_result(std::string_view character, ReportColor color) {
    out_.word(character, color);
    ++reported_;
    ++line_chars_;
    // write_progress sets line_chars_ back to 0, so the value here runs from 1 to 87; the 87th
    // character gives 87 % 88 == 87 and ends the line.
    if (line_chars_ % kLineLength == kLineLength - 1) write_progress();
}

void TerseReport::write_failure_line(const CompletedCase& completed) {
    // An open line is closed before reported_ rises, so its count covers only the characters
    // already shown. After three passes out of 10, a failure prints "... 3/10" and then its own
    // line; the next count includes it.
    if (line_chars_ != 0) write_progress();
    ++reported_;
    out_.text(completed.desc.name() + " --- ");
    out_.word("FAILED", ReportColor::Red);
    out_.text("\n");
    line_chars_ = 0;
}

// " 87/100\n"; the next result starts a new line.
void TerseReport::write_progress() {
    line_chars_ = 0;
    out_.text(" " + std::to_string(reported_) + "/" + std::to_string(announced_) + "\n");
}

IoResult<bool> TerseReport::report_run_end(const RunSummary& summary) {
    if (settings_.show_output) out_.text(section_text("successes", summary.successes));
    // Time-limit failures count in the summary line but are not listed here.
    if (summary.failed != 0) out_.text(section_text("failures", summary.failures));
    write_summary_line(out_, summary);
    if (announced_ == 1 && summary.ignores.size() == 1) {
        const auto& only = summary.ignores.front().desc;
        if (only.descriptor->ignore_message) {
            out_.text("test: " + only.name() + ", ignore_message: " + *only.descriptor->ignore_message + "\n\n");
        }
    }
    // The writer's status comes before the verdict, so a failed write is returned as an error and
    // not as a pass or fail.
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return summary.failed == 0;
}

}  // namespace golden
