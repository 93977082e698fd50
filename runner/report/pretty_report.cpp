// The pretty console report.
#include "runner/report/pretty_report.hpp"

#include "runner/report/console_text.hpp"
#include "runner/report/console_write.hpp"
#include "runner/report/summary_line.hpp"

namespace golden {

PrettyReport::PrettyReport(ReportSink sink, ReportSettings settings)
    : sink_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus PrettyReport::begin_listing() { return {}; }

IoStatus PrettyReport::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    return write_text(sink_, listed_case_line(desc.name, kind_word));
}

IoStatus PrettyReport::end_listing(const ListingCounts& counts) {
    return write_text(sink_, listing_count_line(counts));
}

IoStatus PrettyReport::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    return write_text(sink_, header_line(count, shuffle_seed));
}

IoStatus PrettyReport::report_case_start(const MarkedDescriptor& desc) {
    if (settings_.parallel) return {};
    return write_text(sink_, case_label(desc, settings_.name_width));
}

IoStatus PrettyReport::report_case_timeout(const MarkedDescriptor& desc) {
    return write_text(sink_, timeout_line(desc.name()));
}

IoStatus PrettyReport::report_case_result(const CompletedCase& completed) {
    if (settings_.parallel) {
        if (auto error = write_text(sink_, case_label(completed.desc, settings_.name_width)); error.failed()) return error;
    }
    if (auto error = write_result_word(completed); error.failed()) return error;
    if (auto error = write_time(completed); error.failed()) return error;
    return write_text(sink_, "\n");
}

IoStatus PrettyReport::write_result_word(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok: return write_word(sink_, "ok", ReportColor::Green, settings_.colors_on);
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithMessage: return write_word(sink_, "FAILED", ReportColor::Red, settings_.colors_on);
        case OutcomeKind::TimeLimitFailed:
            return write_word(sink_, "FAILED (time limit exceeded)", ReportColor::Red, settings_.colors_on);
        case OutcomeKind::Ignored: {
            const auto& message = completed.desc.descriptor.ignore_message;
            return write_word(sink_, message ? "ignored, " + *message : "ignored", ReportColor::Yellow,
                              settings_.colors_on);
        }
        case OutcomeKind::Bench:
            if (auto error = write_word(sink_, "bench", ReportColor::Cyan, settings_.colors_on); error.failed()) return error;
            return write_text(sink_, ": " + bench_figures(outcome.bench));
    }
    return {};
}

// " <0.153s>", yellow from the warn limit of the case's kind, red from its
// critical limit.
IoStatus PrettyReport::write_time(const CompletedCase& completed) {
    if (!settings_.time_limits || !completed.exec_time) return {};
    const Nanoseconds time = *completed.exec_time;
    const std::string text = " <" + case_time_text(time) + ">";
    const WarnCritical& limits = settings_.time_limits->for_kind(completed.desc.descriptor.kind);
    if (settings_.colors_on && time >= limits.critical) return write_word(sink_, text, ReportColor::Red, true);
    if (settings_.colors_on && time >= limits.warn) return write_word(sink_, text, ReportColor::Yellow, true);
    return write_text(sink_, text);
}

IoResult<bool> PrettyReport::report_run_end(const RunSummary& summary) {
    if (settings_.show_output) {
        if (auto error = write_text(sink_, section_text("successes", summary.successes)); error.failed()) return Err(error.error());
    }
    if (summary.failed != 0) {
        if (!summary.failures.empty()) {
            if (auto error = write_text(sink_, section_text("failures", summary.failures)); error.failed())
                return Err(error.error());
        }
        if (!summary.time_failures.empty()) {
            auto text = section_text("failures (time limit exceeded)", summary.time_failures);
            if (auto error = write_text(sink_, text); error.failed()) return Err(error.error());
        }
    }
    if (auto error = write_summary_line(sink_, summary, settings_.colors_on); error.failed()) return Err(error.error());
    return summary.failed == 0;
}

}  // namespace golden
