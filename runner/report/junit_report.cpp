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

// The three listing operations share this error and write nothing. make_listing_formatter gives
// the JUnit format a PrettyReport, so a listing made there does not meet it.
IoError listing_unsupported() { return IoError::custom(IoErrorKind::NotFound, "not yet implemented!"); }

// `<testcase classname="C" name="N" time="T"`, without the tag's end.
std::string testcase_open(std::string_view classname, std::string_view name, std::string_view time) {
    // The tag is left open because the callers end it differently: with a bracket when children
    // follow, or self-closed when there are none. Class name and name are escaped here, so callers
    // pass them raw; time is inserted as it stands and has to be attribute-safe already, as the
    // rendered decimals are.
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
    // write() returns nothing, so a failed write shows only through status().
    return out_.status();
}

// Starts and timeouts add nothing to the document. A case that ran out of time gets its element
// from its result, by the TimeLimitFailed kind.
IoStatus JunitReport::report_case_start(const MarkedDescriptor&) { return out_.status(); }

IoStatus JunitReport::report_case_timeout(const MarkedDescriptor&) { return out_.status(); }

IoStatus JunitReport::report_case_result(const CompletedCase& completed) {
    const Outcome& outcome = completed.outcome;
    std::size_t detail = kNoDetail;
    // A benchmark needs a detail even with no message and no output, because write_entry reads its
    // sum from there; without one it would render the sum of an empty Detail.
    if (!outcome.message.empty() || outcome.kind == OutcomeKind::Bench || !completed.output.empty()) {
        // The index is taken before the push, so it names the new element: with two details
        // stored, the third gets index 2. An index stays valid when details_ reallocates, where a
        // pointer would not.
        detail = details_.size();
        details_.push_back(Detail{outcome, completed.output});
    }
    // Only the descriptor's address is kept, while outcome and output were copied above, so
    // completed itself may go away after this call. An unmeasured case is stored as zero and
    // rendered as "0".
    entries_.push_back(Entry{completed.desc.descriptor, completed.exec_time.value_or(Nanoseconds{0}), outcome.kind,
                             detail});
    return out_.status();
}

void JunitReport::write_entry(const Entry& entry) {
    // Entries without a detail read this shared empty one, so the code below can test output and
    // message without checking for kNoDetail again.
    static const Detail kNone{};
    const Detail& detail = entry.detail == kNoDetail ? kNone : details_[entry.detail];
    const ClassAndName names = split_class_name(*entry.descriptor);
    const std::string time = render_time_seconds(entry.exec_time);
    // Shared shape of the three failing kinds. The caller decides about the output; unlike for a
    // passing case, settings_.show_output plays no part.
    auto write_failed = [&](std::string_view failure_element, bool with_output) {
        out_.write(testcase_open(names.classname, names.name, time) + ">");
        out_.write(failure_element);
        if (with_output) {
            out_.write("<system-out>");
            // The order matters: xml_character_data first replaces what XML cannot hold, then
            // to_cdata splits the text into sections and turns line feeds into references. Output
            // "a", line feed, "b" becomes two CDATA sections joined by one reference, which keeps
            // the document on a single line.
            out_.write(to_cdata(xml_character_data(detail.output)));
            out_.write("</system-out>");
        }
        out_.write("</testcase>");
    };

    switch (entry.kind) {
        case OutcomeKind::Ok:
            out_.write(testcase_open(names.classname, names.name, time));
            // A passing case closes itself unless it has output and the settings ask for it to be
            // shown.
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
        // A case over its time limit is written without its output, even when some was captured.
        case OutcomeKind::TimeLimitFailed: return write_failed("<failure type=\"timeout\"/>", false);
        case OutcomeKind::Bench:
            // The time here is the benchmark's sum, not the entry's exec_time. A benchmark without
            // a scope gets the class name "benchmark::root".
            return out_.write(testcase_open("benchmark::" + names.classname, names.name,
                                            render_time_value(detail.outcome.bench.sum)) +
                              " />");
        case OutcomeKind::Ignored: return;  // counted in "skipped" only
    }
}

IoResult<bool> JunitReport::report_run_end(const RunSummary& summary) {
    // A moved-from vector has no guaranteed content, so the clear makes the member certainly
    // empty. details_ has to stay filled until the loop below ends, since write_entry looks
    // details up by index.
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
    // Write failures surface here, once, and take precedence over the verdict; otherwise the
    // result is true only when no case failed.
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return summary.failed == 0;
}

namespace {

// Without a line feed, find gives npos and substr keeps the whole text.
std::string first_line(std::string_view text) { return std::string(text.substr(0, text.find('\n'))); }

// Text for an XML element's content: the markup characters as entity
// references, the rest as XML 1.0 can hold it.
std::string xml_text(std::string_view bytes) {
    // Comparing single bytes is enough: in UTF-8 no byte of a multi-byte character equals an ASCII
    // one. Line feeds stay, as the report file may span lines.
    std::string text;
    for (char c : xml_character_data(bytes)) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            default: text += c;
        }
    }
    return text;
}

bool is_failure(OutcomeKind kind) {
    return kind == OutcomeKind::Failed || kind == OutcomeKind::FailedWithMessage ||
           kind == OutcomeKind::TimeLimitFailed;
}

// "a/b\c" as "a.b.c", without leading dots (an absolute path's root).
std::string dotted(std::string_view path) {
    std::string text;
    for (char c : path) text += (c == '/' || c == '\\') ? '.' : c;
    // "/a/b" becomes ".a.b" and then "a.b"; "../x" becomes "x". A path of nothing but dots and
    // separators gives npos, which substr would reject by throwing.
    const std::size_t start = text.find_first_not_of('.');
    return start == std::string::npos ? std::string() : text.substr(start);
}

}  // namespace

std::string junit_file_classname(const CaseDescriptor& desc, std::string_view suite_name) {
    const std::string_view path = desc.source_path;
    const std::size_t name_start = path.find_last_of("/\\") + 1;  // 0 when the path has no directory
    std::string classname;
    if (path.ends_with(".case")) {
        // For "tests/golden/a.case" name_start is 13, so "tests/golden/" is kept and becomes
        // "tests.golden."; the loop below drops the trailing dot.
        classname = dotted(path.substr(0, name_start));
    } else {
        const std::size_t dot = path.rfind('.');
        // A dot before name_start belongs to a directory, not to an extension: "my.dir/file" has
        // its dot at 2 and name_start 7, so it stays whole and gives "my.dir.file".
        classname = dotted(dot == std::string_view::npos || dot < name_start ? path : path.substr(0, dot));
    }
    while (classname.ends_with('.')) classname.pop_back();
    // Besides an empty path, a .case file without a directory also ends up here with nothing left.
    return classname.empty() ? std::string(suite_name) : classname;
}

std::optional<std::string> failed_check_message(const CompletedCase& completed) {
    if (completed.outcome.kind == OutcomeKind::FailedWithMessage) return first_line(completed.outcome.message);
    const std::string_view output = completed.output;
    // The last header wins when the output holds several.
    const std::size_t header = output.rfind(") panicked at ");
    if (header != std::string_view::npos) {
        // The colons inside the location are not followed by a line feed, so for "a.cpp:3:5:" the
        // search stops at the final one, and end + 2 is the start of the message.
        const std::size_t end = output.find(":\n", header);
        if (end != std::string_view::npos) return first_line(output.substr(end + 2));
    }
    // A case that returned its failure text instead: "Error: " and the text.
    constexpr std::string_view returned = "Error: ";
    // The leading line feed ties the match to a line start; the + 1 skips it. Text on the very
    // first line has none before it, hence the separate check below.
    if (const std::size_t line = output.rfind("\nError: "); line != std::string_view::npos) {
        return first_line(output.substr(line + 1 + returned.size()));
    }
    if (output.starts_with(returned)) return first_line(output.substr(returned.size()));
    return std::nullopt;
}

std::string junit_file_document(const JunitFileSettings& settings, std::span<const JunitFileCase> cases,
                                const JunitFileRun& run) {
    std::size_t skipped = 0;
    std::size_t failures = 0;
    std::string body;
    // The body is built first because the suite element in front of it carries the counts gathered
    // here. Each entry needs a non-null completed with a non-null descriptor.
    for (const JunitFileCase& entry : cases) {
        const CompletedCase& completed = *entry.completed;
        const CaseDescriptor& desc = *completed.desc.descriptor;
        body += "<testcase classname=\"" + xml_attribute_escape(junit_file_classname(desc, settings.suite_name)) +
                "\" name=\"" + xml_attribute_escape(desc.name) + "\"";
        if (!desc.source_path.empty()) body += " file=\"" + xml_attribute_escape(desc.source_path) + "\"";
        if (completed.outcome.kind == OutcomeKind::Ignored) {
            // An ignored case never ran.
            ++skipped;
            body += " time=\"0\"><skipped";
            if (desc.ignore_message) body += " message=\"" + xml_attribute_escape(*desc.ignore_message) + "\"";
            body += "/></testcase>\n";
            continue;
        }
        body += " time=\"" + render_time_seconds(entry.time) + "\"";
        // Passing cases and benchmarks end here, without their output.
        if (!is_failure(completed.outcome.kind)) {
            body += "/>\n";
            continue;
        }
        ++failures;
        const bool timed_out = completed.outcome.kind == OutcomeKind::TimeLimitFailed;
        const std::string message =
            timed_out ? "time limit exceeded" : failed_check_message(completed).value_or("the case failed");
        body += ">\n<failure message=\"" + xml_attribute_escape(message) + "\" type=\"" +
                (timed_out ? "timeout" : "assert") + "\">" + xml_text(completed.output) + "</failure>\n</testcase>\n";
    }
    const std::string suite = xml_attribute_escape(settings.suite_name);
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites>\n";
    // tests counts the ignored cases too: five cases with one ignored and two failed give tests 5,
    // skipped 1, failures 2. The timestamp goes in unescaped, so it must hold no markup
    // characters.
    document += "<testsuite name=\"" + suite + "\" package=\"" + suite + "\" id=\"0\" timestamp=\"" + run.timestamp +
                "\" hostname=\"" + xml_attribute_escape(run.host.empty() ? "localhost" : run.host) + "\" tests=\"" +
                std::to_string(cases.size()) + "\" skipped=\"" + std::to_string(skipped) + "\" failures=\"" +
                std::to_string(failures) + "\" errors=\"0\" time=\"" + render_time_seconds(run.time) +
                "\">\n<properties/>\n";
    document += body;
    document += "<system-out/>\n<system-err/>\n</testsuite>\n</testsuites>\n";
    return document;
}

}  // namespace golden
