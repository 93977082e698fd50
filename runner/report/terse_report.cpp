// The terse console report.
#include "runner/report/terse_report.hpp"

#include "runner/report/console_text.hpp"
#include "runner/report/console_write.hpp"
#include "runner/report/summary_line.hpp"

namespace golden {

namespace {

// A progress line holds this many result characters before its count.
constexpr std::size_t kLineLength = 88;

}  // namespace

TerseReport::TerseReport(ReportSink sink, ReportSettings settings)
    : sink_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus TerseReport::begin_listing() { return {}; }

IoStatus TerseReport::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    return write_text(sink_, listed_case_line(desc.name, kind_word));
}

IoStatus TerseReport::end_listing(const ListingCounts&) { return {}; }

IoStatus TerseReport::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    announced_ = count;
    return write_text(sink_, header_line(count, shuffle_seed));
}

IoStatus TerseReport::report_case_start(const MarkedDescriptor& desc) {
    if (settings_.parallel || desc.padding != PaddingMark::PadRight) return {};
    return write_text(sink_, case_label(desc, settings_.name_width));
}

IoStatus TerseReport::report_case_timeout(const MarkedDescriptor& desc) {
    return write_text(sink_, timeout_line(desc.name()));
}

IoStatus TerseReport::report_case_result(const CompletedCase& completed) {
    switch (completed.outcome.kind) {
        case OutcomeKind::Ok: return write_short_result(".", ReportColor::Green);
        case OutcomeKind::Ignored: return write_short_result("i", ReportColor::Yellow);
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithMessage:
        case OutcomeKind::TimeLimitFailed: return write_failure_line(completed);
        case OutcomeKind::Bench:
            if (settings_.parallel) {
                if (auto error = write_text(sink_, case_label(completed.desc, settings_.name_width)); error.failed()) return error;
            }
            if (auto error = write_word(sink_, "bench", ReportColor::Cyan, settings_.colors_on); error.failed()) return error;
            return write_text(sink_, ": " + bench_figures(completed.outcome.bench) + "\n");
    }
    return {};
}

IoStatus TerseReport::write_short_result(std::string_view character, ReportColor color) {
    if (auto error = write_word(sink_, character, color, settings_.colors_on); error.failed()) return error;
    ++reported_;
    ++line_chars_;
    if (line_chars_ % kLineLength == kLineLength - 1) return write_progress();
    return {};
}

IoStatus TerseReport::write_failure_line(const CompletedCase& completed) {
    if (line_chars_ != 0) {
        if (auto error = write_progress(); error.failed()) return error;
    }
    ++reported_;
    if (auto error = write_text(sink_, completed.desc.name() + " --- "); error.failed()) return error;
    if (auto error = write_word(sink_, "FAILED", ReportColor::Red, settings_.colors_on); error.failed()) return error;
    if (auto error = write_text(sink_, "\n"); error.failed()) return error;
    line_chars_ = 0;
    return {};
}

// " 87/100\n"; the next result starts a new line.
IoStatus TerseReport::write_progress() {
    line_chars_ = 0;
    return write_text(sink_, " " + std::to_string(reported_) + "/" + std::to_string(announced_) + "\n");
}

IoResult<bool> TerseReport::report_run_end(const RunSummary& summary) {
    if (settings_.show_output) {
        if (auto error = write_text(sink_, section_text("successes", summary.successes)); error.failed()) return Err(error.error());
    }
    // Time-limit failures count in the summary line but are not listed here.
    if (summary.failed != 0) {
        if (auto error = write_text(sink_, section_text("failures", summary.failures)); error.failed())
            return Err(error.error());
    }
    if (auto error = write_summary_line(sink_, summary, settings_.colors_on); error.failed()) return Err(error.error());
    if (announced_ == 1 && summary.ignores.size() == 1) {
        const auto& only = summary.ignores.front().desc;
        if (only.descriptor.ignore_message) {
            auto text = "test: " + only.name() + ", ignore_message: " + *only.descriptor.ignore_message + "\n\n";
            if (auto error = write_text(sink_, text); error.failed()) return Err(error.error());
        }
    }
    return summary.failed == 0;
}

}  // namespace golden
