// The pretty console report.
#include "runner/report/pretty_report.hpp"

#include "runner/report/console_text.hpp"
#include "runner/report/summary_line.hpp"

namespace golden {

// Turns the events of a listing or a run into console text through one shared writer, out_. The
// write calls hand back no result of their own, so the public operations end by asking
// out_.status() whether writing has failed. A case's line is built from label, result word, time
// and newline across report_case_start and report_case_result, so nothing else should write
// between those pieces.
PrettyReport::PrettyReport(ReportSink sink, ReportSettings settings)
    : out_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus PrettyReport::begin_listing() { return out_.status(); }

IoStatus PrettyReport::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    out_.text(listed_case_line(desc.name, kind_word));
    return out_.status();
}

IoStatus PrettyReport::end_listing(const ListingCounts& counts) {
    out_.text(listing_count_line(counts));
    return out_.status();
}

IoStatus PrettyReport::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    out_.text(header_line(count, shuffle_seed));
    return out_.status();
}

IoStatus PrettyReport::report_case_start(const MarkedDescriptor& desc) {
    // With one worker the label goes out before the case runs and its result completes the line
    // later. In parallel, the labels of overlapping cases would run together, so the label waits
    // for the result.
    if (!settings_.parallel) out_.text(case_label(desc, settings_.name_width));
    return out_.status();
}

IoStatus PrettyReport::report_case_timeout(const MarkedDescriptor& desc) {
    out_.text(timeout_line(desc.name()));
    return out_.status();
}

IoStatus PrettyReport::report_case_result(const CompletedCase& completed) {
    // Tests the same flag as report_case_start the other way round, so a case's label is written
    // by exactly one of the two.
    if (settings_.parallel) out_.text(case_label(completed.desc, settings_.name_width));
    write_result_word(completed);
    write_time(completed);
    out_.text("\n");
    return out_.status();
}

void PrettyReport::write_result_word(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    switch (outcome.kind) {
        case OutcomeKind::Ok: return out_.word("ok", ReportColor::Green);
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithMessage: return out_.word("FAILED", ReportColor::Red);
        case OutcomeKind::TimeLimitFailed: return out_.word("FAILED (time limit exceeded)", ReportColor::Red);
        case OutcomeKind::Ignored: {
            const auto& message = completed.desc.descriptor->ignore_message;
            return out_.word(message ? "ignored, " + *message : "ignored", ReportColor::Yellow);
        }
        case OutcomeKind::Bench:
            out_.word("bench", ReportColor::Cyan);
            return out_.text(": " + bench_figures(outcome.bench));
    }
}

// " <0.153s>", yellow from the warn limit of the case's kind, red from its
// critical limit; plain below them and whenever the sink does not colour.
void PrettyReport::write_time(const CompletedCase& completed) {
    if (!settings_.time_limits || !completed.exec_time) return;
    const Nanoseconds time = *completed.exec_time;
    const std::string text = " <" + case_time_text(time) + ">";
    const WarnCritical& limits = settings_.time_limits->for_kind(completed.desc.descriptor->kind);
    // The critical limit is tested first, since a time past it is normally past the warn limit too
    // and would otherwise turn yellow. Both limits are inclusive: with 50 ms and 100 ms, 49 ms is
    // plain, 50 ms yellow and 100 ms red.
    if (time >= limits.critical) return out_.word(text, ReportColor::Red);
    if (time >= limits.warn) return out_.word(text, ReportColor::Yellow);
    out_.text(text);
}

IoResult<bool> PrettyReport::report_run_end(const RunSummary& summary) {
    if (settings_.show_output) out_.text(section_text("successes", summary.successes));
    if (summary.failed != 0) {
        if (!summary.failures.empty()) out_.text(section_text("failures", summary.failures));
        if (!summary.time_failures.empty()) {
            out_.text(section_text("failures (time limit exceeded)", summary.time_failures));
        }
    }
    write_summary_line(out_, summary);
    // Writing errors are checked before the verdict, so a report that could not be written ends as
    // an error and not as a passed or failed run.
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return summary.failed == 0;
}

}  // namespace golden
