// The JUnit document: declaration at run start, then at run end the suite
// element with its counts, one testcase element per collected result, and the
// closing tags. Every piece goes out in its own write and none holds a line
// break; the document's only line break is its last byte.
#include "runner/report/junit_report.hpp"

#include <initializer_list>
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
    : sink_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus JunitReport::begin_listing() { return listing_unsupported(); }

IoStatus JunitReport::report_listed_case(const CaseDescriptor&, std::string_view) { return listing_unsupported(); }

IoStatus JunitReport::end_listing(const ListingCounts&) { return listing_unsupported(); }

IoStatus JunitReport::report_run_start(std::size_t, std::optional<std::uint64_t>) {
    return sink_.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
}

IoStatus JunitReport::report_case_start(const MarkedDescriptor&) { return {}; }

IoStatus JunitReport::report_case_timeout(const MarkedDescriptor&) { return {}; }

IoStatus JunitReport::report_case_result(const CompletedCase& completed) {
    entries_.push_back(Entry{completed.desc.descriptor, completed.outcome, completed.exec_time.value_or(Nanoseconds{0}),
                             completed.output});
    return {};
}

IoStatus JunitReport::write_entry(const Entry& entry) {
    const ClassAndName names = split_class_name(entry.descriptor);
    const std::string time = render_time_seconds(entry.exec_time);
    auto write_all = [this](std::initializer_list<std::string_view> pieces) -> IoStatus {
        for (std::string_view piece : pieces) {
            if (IoStatus status = sink_.write(piece); status.failed()) return status;
        }
        return {};
    };
    auto write_failed = [&](std::string_view failure_element, bool with_output) -> IoStatus {
        if (IoStatus status = write_all({testcase_open(names.classname, names.name, time) + ">", failure_element});
            status.failed()) {
            return status;
        }
        if (with_output) {
            if (IoStatus status =
                    write_all({"<system-out>", to_cdata(xml_character_data(entry.output)), "</system-out>"});
                status.failed()) {
                return status;
            }
        }
        return sink_.write("</testcase>");
    };

    switch (entry.outcome.kind) {
        case OutcomeKind::Ok:
            if (entry.output.empty() || !settings_.show_output) {
                return write_all({testcase_open(names.classname, names.name, time), "/>"});
            }
            return write_all({testcase_open(names.classname, names.name, time), "><system-out>",
                              to_cdata(xml_character_data(entry.output)), "</system-out>", "</testcase>"});
        case OutcomeKind::Failed: return write_failed("<failure type=\"assert\"/>", !entry.output.empty());
        case OutcomeKind::FailedWithMessage:
            return write_failed("<failure message=\"" + xml_attribute_escape(entry.outcome.message) +
                                    "\" type=\"assert\"/>",
                                !entry.output.empty());
        case OutcomeKind::TimeLimitFailed: return write_failed("<failure type=\"timeout\"/>", false);
        case OutcomeKind::Bench:
            return sink_.write(testcase_open("benchmark::" + names.classname, names.name,
                                             render_time_value(entry.outcome.bench.sum)) +
                               " />");
        case OutcomeKind::Ignored: return {};  // counted in "skipped" only
    }
    return {};
}

IoResult<bool> JunitReport::report_run_end(const RunSummary& summary) {
    std::vector<Entry> entries = std::move(entries_);
    entries_.clear();

    const std::string suite_start = "<testsuite name=\"test\" package=\"test\" id=\"0\" errors=\"0\" failures=\"" +
                                    std::to_string(summary.failed) + "\" tests=\"" + std::to_string(summary.total) +
                                    "\" skipped=\"" + std::to_string(summary.ignored) + "\" >";
    for (std::string_view piece : {std::string_view("<testsuites>"), std::string_view(suite_start)}) {
        if (IoStatus status = sink_.write(piece); status.failed()) return Err{std::move(status).error()};
    }
    for (const Entry& entry : entries) {
        if (IoStatus status = write_entry(entry); status.failed()) return Err{std::move(status).error()};
    }
    for (std::string_view piece : {"<system-out/>", "<system-err/>", "</testsuite>", "</testsuites>", "\n"}) {
        if (IoStatus status = sink_.write(piece); status.failed()) return Err{std::move(status).error()};
    }
    return summary.failed == 0;
}

}  // namespace golden
