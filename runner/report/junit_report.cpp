// The JUnit document: declaration at run start, then at run end the suite
// element with its counts, one testcase element per collected result, and the
// closing tags. Every piece goes out in its own write and none holds a line
// break; the document's only line break is its last byte.
#include "runner/report/junit_report.hpp"

#include <string>
#include <utility>

#include "runner/report/json_text.hpp"
#include "runner/report/junit_text.hpp"

namespace golden {

namespace {

IoError listing_unsupported() { return IoError::custom(IoErrorKind::NotFound, "not yet implemented!"); }

// `<testcase classname="C" name="N" time="T"`, without the tag's end.
std::string testcase_open(std::string_view classname, std::string_view name, std::string_view time) {
    return "<testcase classname=\"" + xml_attribute_escape(classname) + "\" name=\"" + xml_attribute_escape(name) +
           "\" time=\"" + std::string(time) + "\"";
}

}  // namespace

JunitReport::JunitReport(ReportSink sink, ReportSettings settings)
    : out_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus JunitReport::begin_listing() { return listing_unsupported(); }

IoStatus JunitReport::report_listed_case(const CaseDescriptor&, std::string_view) { return listing_unsupported(); }

IoStatus JunitReport::end_listing(const ListingCounts&) { return listing_unsupported(); }

IoStatus JunitReport::report_run_start(std::size_t count, std::optional<std::uint64_t>) {
    // One entry per case is kept until the end: room for all of them at once
    // keeps the list from holding twice its size while it grows.
    entries_.reserve(count);
    out_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    return out_.status();
}

IoStatus JunitReport::report_case_start(const MarkedDescriptor&) { return out_.status(); }

IoStatus JunitReport::report_case_timeout(const MarkedDescriptor&) { return out_.status(); }

IoStatus JunitReport::report_case_result(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    std::size_t detail = kNoDetail;
    if (!outcome.message.empty() || outcome.kind == OutcomeKind::Bench || !completed.output.empty()) {
        detail = details_.size();
        details_.push_back(Detail{outcome, completed.output});
    }
    entries_.push_back(Entry{completed.desc.descriptor, completed.exec_time.value_or(Nanoseconds{0}), outcome.kind,
                             detail});
    return out_.status();
}

void JunitReport::write_entry(const Entry& entry) {
    static const Detail kNone{};
    const Detail& detail = entry.detail == kNoDetail ? kNone : details_[entry.detail];
    const ClassAndName names = split_class_name(entry.descriptor);
    const std::string time = render_time_seconds(entry.exec_time);
    auto write_failed = [&](std::string_view failure_element, bool with_output) {
        out_.write(testcase_open(names.classname, names.name, time) + ">");
        out_.write(failure_element);
        if (with_output) {
            out_.write("<system-out>");
            out_.write(to_cdata(xml_character_data(detail.output)));
            out_.write("</system-out>");
        }
        out_.write("</testcase>");
    };

    switch (entry.kind) {
        case OutcomeKind::Ok:
            out_.write(testcase_open(names.classname, names.name, time));
            if (detail.output.empty() || !settings_.show_output) return out_.write("/>");
            out_.write("><system-out>");
            out_.write(to_cdata(xml_character_data(detail.output)));
            out_.write("</system-out>");
            return out_.write("</testcase>");
        case OutcomeKind::Failed: return write_failed("<failure type=\"assert\"/>", !detail.output.empty());
        case OutcomeKind::FailedWithMessage:
            return write_failed("<failure message=\"" + xml_attribute_escape(detail.outcome.message) +
                                    "\" type=\"assert\"/>",
                                !detail.output.empty());
        case OutcomeKind::TimeLimitFailed: return write_failed("<failure type=\"timeout\"/>", false);
        case OutcomeKind::Bench:
            return out_.write(testcase_open("benchmark::" + names.classname, names.name,
                                            render_time_value(detail.outcome.bench.sum)) +
                              " />");
        case OutcomeKind::Ignored: return;  // counted in "skipped" only
    }
}

IoResult<bool> JunitReport::report_run_end(const RunSummary& summary) {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();

    out_.write("<testsuites>");
    out_.write("<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
               std::to_string(summary.failed) + "\" tests=\"" + std::to_string(summary.total) + "\" skipped=\"" +
               std::to_string(summary.ignored) + "\" >");
    for (const Entry& entry : entries) write_entry(entry);
    details_.clear();
    for (std::string_view piece : {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}) {
        out_.write(piece);
    }
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return summary.failed == 0;
}

}  // namespace golden
