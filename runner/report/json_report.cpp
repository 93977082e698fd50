// The JSON event stream and the JSON listing lines. Every line is composed in
// memory and handed to the output in a single write, newline included, so
// that output of uncaptured cases can fall between two lines but never inside
// one.
#include "runner/report/json_report.hpp"

#include <string>
#include <utility>

#include "runner/base/json_escape.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/report/json_text.hpp"

namespace golden {

namespace {

// One JSON object on one line: `{ "key": value, "key": value }` and a newline.
class JsonLine {
public:
    // For values that may hold any characters: quotes, backslashes and control characters in them
    // must be escaped to keep the object valid and on one line.
    JsonLine& text(std::string_view key, std::string_view value) {
        return member(key, "\"" + json_escape(value) + "\"");
    }
    // A fixed word such as an event name, written as it stands.
    JsonLine& word(std::string_view key, std::string_view value) { return member(key, "\"" + std::string(value) + "\""); }
    JsonLine& count(std::string_view key, std::uint64_t value) { return member(key, std::to_string(value)); }
    JsonLine& flag(std::string_view key, bool value) { return member(key, value ? "true" : "false"); }
    // The argument's type picks the rendering: benchmark figures arrive as double, measured
    // durations as Nanoseconds.
    JsonLine& time(std::string_view key, double value) { return member(key, render_time_value(value)); }
    JsonLine& time(std::string_view key, Nanoseconds value) { return member(key, render_time_seconds(value)); }

    // The finished line, closing brace and newline included.
    std::string finish() {
        // This changes the stored line, so finish may be called only once per object; a second
        // call would add another brace. At least one member must come first, because the opening
        // brace is written with it.
        line_ += " }\n";
        return line_;
    }

private:
    // The shared step behind all the typed members. The value arrives already rendered, quotes
    // included, and the key is not escaped, so keys must be plain words. Two words in a row give {
    // "type": "suite", "event": "ok" } after finish.
    JsonLine& member(std::string_view key, const std::string& value) {
        line_ += first_ ? "{ " : ", ";
        first_ = false;
        line_ += "\"";
        line_ += key;
        line_ += "\": ";
        line_ += value;
        return *this;
    }

    std::string line_;
    // Chooses between the opening brace and the comma that separates members.
    bool first_ = true;
};

// Output of a case that ended in anything but Ok is shown regardless of the setting; show_output
// only adds that of passing cases. Empty output never gets a member.
bool shows_output(const CompletedCase& completed, bool show_output) {
    return !completed.output.empty() && (completed.outcome.kind != OutcomeKind::Ok || show_output);
}

// Unlike a test line, this has no event, execution time or captured output. The throughput is left
// out when it is 0.
std::string bench_line(const CompletedCase& completed) {
    const BenchSummary& bench = completed.outcome.bench;
    JsonLine line;
    line.word("type", "bench").text("name", completed.desc.name()).time("median", bench.median);
    line.time("deviation", bench.spread());
    if (bench.mb_per_second != 0) line.count("mib_per_second", bench.mb_per_second);
    return line.finish();
}

// All kinds of failure share the word "failed"; test_result_line tells them apart through its
// message or reason member. Bench does not get here from a report, since report_case_result sends
// it to bench_line.
std::string_view event_word(OutcomeKind kind) {
    switch (kind) {
        case OutcomeKind::Ok: return "ok";
        case OutcomeKind::Ignored: return "ignored";
        case OutcomeKind::Failed:
        case OutcomeKind::FailedWithMessage:
        case OutcomeKind::TimeLimitFailed:
        case OutcomeKind::Bench: break;
    }
    return "failed";
}

std::string test_result_line(const CompletedCase& completed, bool show_output) {
    const Outcome& outcome = completed.outcome;
    JsonLine line;
    line.word("type", "test").text("name", completed.desc.name()).word("event", event_word(outcome.kind));
    // The member is missing, not zero, when the case has no measured time.
    if (completed.exec_time) line.time("exec_time", *completed.exec_time);
    if (shows_output(completed, show_output)) line.text("stdout", lossy_text(completed.output));
    switch (outcome.kind) {
        // The message can quote a case's failure text, which holds whatever
        // bytes the case put there; a JSON line must be UTF-8.
        case OutcomeKind::FailedWithMessage: line.text("message", lossy_text(outcome.message)); break;
        case OutcomeKind::TimeLimitFailed: line.word("reason", "time limit exceeded"); break;
        case OutcomeKind::Ignored:
            // Without an ignore message the member is left out here, whereas the listing writes an
            // empty string for it.
            if (completed.desc.descriptor->ignore_message) {
                line.text("message", *completed.desc.descriptor->ignore_message);
            }
            break;
        case OutcomeKind::Ok:
        case OutcomeKind::Failed:
        case OutcomeKind::Bench: break;
    }
    return line.finish();
}

}  // namespace

JsonReport::JsonReport(ReportSink sink, ReportSettings settings)
    : out_(std::move(sink)), settings_(std::move(settings)) {}

IoStatus JsonReport::begin_listing() {
    // The outcome of the write is read from out_.status() afterwards, a pattern that all the
    // report methods follow.
    out_.write(JsonLine().word("type", "suite").word("event", "discovery").finish());
    return out_.status();
}

IoStatus JsonReport::report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) {
    JsonLine line;
    // The kind word is written without escaping, so callers must pass a plain fixed word. The name
    // goes through text because it may need escaping.
    line.word("type", kind_word).word("event", "discovered").text("name", desc.name);
    // A case without an ignore message gets "" so that each listed case has the same members in
    // the same order.
    line.flag("ignore", desc.ignore).text("ignore_message", desc.ignore_message.value_or(""));
    line.text("source_path", desc.source_path);
    line.count("start_line", desc.start_line).count("start_col", desc.start_col);
    line.count("end_line", desc.end_line).count("end_col", desc.end_col);
    out_.write(line.finish());
    return out_.status();
}

IoStatus JsonReport::end_listing(const ListingCounts& counts) {
    JsonLine line;
    line.word("type", "suite").word("event", "completed");
    line.count("tests", counts.tests).count("benchmarks", counts.benchmarks);
    // The total is tests plus benchmarks; the ignored count is reported beside it and not added
    // in.
    line.count("total", counts.tests + counts.benchmarks).count("ignored", counts.ignored);
    out_.write(line.finish());
    return out_.status();
}

IoStatus JsonReport::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    JsonLine line;
    line.word("type", "suite").word("event", "started").count("test_count", count);
    // Present only for a shuffled run, and then even when the seed is 0.
    if (shuffle_seed) line.count("shuffle_seed", *shuffle_seed);
    out_.write(line.finish());
    return out_.status();
}

IoStatus JsonReport::report_case_start(const MarkedDescriptor& desc) {
    // The chained calls return references to the temporary JsonLine, which lives until the whole
    // expression ends; finish returns a copy, so the text does not depend on it.
    out_.write(JsonLine().word("type", "test").word("event", "started").text("name", desc.name()).finish());
    return out_.status();
}

IoStatus JsonReport::report_case_timeout(const MarkedDescriptor& desc) {
    out_.write(JsonLine().word("type", "test").word("event", "timeout").text("name", desc.name()).finish());
    return out_.status();
}

IoStatus JsonReport::report_case_result(const CompletedCase& completed) {
    // Benchmarks have their own line shape with type "bench"; the show_output setting matters only
    // for the other kinds.
    if (completed.outcome.kind == OutcomeKind::Bench) out_.write(bench_line(completed));
    else out_.write(test_result_line(completed, settings_.show_output));
    return out_.status();
}

IoResult<bool> JsonReport::report_run_end(const RunSummary& summary) {
    // Only failures decide the result, so a run in which every case was ignored or filtered out,
    // or that had none, ends as "ok".
    const bool success = summary.failed == 0;
    JsonLine line;
    line.word("type", "suite").word("event", success ? "ok" : "failed");
    line.count("passed", summary.passed).count("failed", summary.failed).count("ignored", summary.ignored);
    line.count("measured", summary.measured).count("filtered_out", summary.filtered_out);
    // The driver always measures the whole run; zero only if asked before the end.
    line.time("exec_time", summary.exec_time.value_or(Nanoseconds{0}));
    out_.write(line.finish());
    // The status is checked before the result is returned: a run without failures whose closing
    // line could not be written answers the write error, not true. A false answer means that cases
    // failed while the output worked.
    if (IoStatus status = out_.status(); status.failed()) return Err{std::move(status).error()};
    return success;
}

}  // namespace golden
