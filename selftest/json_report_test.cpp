// JSON escaping, time rendering and every line of the JSON event stream and
// listing, checked byte for byte and by a real JSON parser.
#include "runner/report/json_report.hpp"

#include <gtest/gtest.h>

#include <functional>

#include "runner/base/json_escape.hpp"
#include "runner/base/lossy_text.hpp"
#include "runner/report/json_text.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/hostile_bytes.hpp"
#include "selftest/recording_output.hpp"
#include "selftest/report_parsers.hpp"

namespace golden {
namespace {

using namespace std::chrono_literals;
using fixture::RecordingOutput;
using fixture::to_hex;

// Drives JsonReport with hand-built cases and summaries and compares what it writes with literal
// text, byte for byte; string escaping and time rendering are also checked on their own. A report
// test makes a RecordingOutput, hands it to the report as a plain sink, makes the report calls in
// order and then reads back the recorded writes, one entry per write. Outside the write-error test
// the lines also go through a JSON parser, which catches a line that equals its expected literal
// but is not valid JSON.
struct EscapeCase {
    std::string text;
    std::string expected;
};

TEST(JsonEscape, EscapesQuoteBackslashAndControlsOnly) {
    const EscapeCase cases[] = {
        {"golden_setup", "golden_setup"},
        {"", ""},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"C:\\tests\\x.cpp", "C:\\\\tests\\\\x.cpp"},
        {"a\tb", "a\\tb"},
        {"\b\f\n\r", "\\b\\f\\n\\r"},
        {"\x0b", "\\u000b"},
        {"\x7f", "\\u007f"},
        {std::string("\0", 1), "\\u0000"},
        {"\x01\x1b\x1f", "\\u0001\\u001b\\u001f"},
        {" /~", " /~"},
        // Non-ASCII text stays raw UTF-8.
        {"gr\xC3\xBC\xC3\x9F \xE2\x9C\x93", "gr\xC3\xBC\xC3\x9F \xE2\x9C\x93"},
        {"x\"\\\ty\x7fz", "x\\\"\\\\\\ty\\u007fz"},
    };
    // One quoted JSON string per line goes to the parser, and expected_hex holds one line per
    // string in the same order. The comparison is in hex because the texts themselves contain
    // nulls and line feeds, which would blur where one result ends and the next begins.
    std::string literals;
    std::string expected_hex;
    for (const auto& c : cases) {
        EXPECT_EQ(json_escape(c.text), c.expected) << "bytes " << to_hex(c.text);
        literals += "\"" + json_escape(c.text) + "\"\n";
        expected_hex += to_hex(c.text) + "\n";
    }
    // A real parser reads every escaped text back as the original bytes.
    EXPECT_EQ(fixture::decode_json_strings_to_hex(literals), expected_hex);
}

struct TimeCase {
    double value;
    std::string expected;
};

// Rendering must give the shortest digits and never an exponent: 1e-7 becomes 0.0000001, and 1e21
// is written out as a 1 with 21 zeros. Whole values carry no decimal point, so 2 stays "2".
TEST(TimeRendering, ShortestPlainDecimal) {
    const TimeCase values[] = {
        {2, "2"},          {0.1, "0.1"},   {1e-7, "0.0000001"}, {0.25, "0.25"},  {0, "0"},
        {0.5, "0.5"},      {1.5, "1.5"},   {1234.5, "1234.5"},  {1e21, "1000000000000000000000"},
        {12345.678, "12345.678"},
    };
    for (const auto& c : values) EXPECT_EQ(render_time_value(c.value), c.expected) << c.value;

    struct DurationCase {
        Nanoseconds duration;
        std::string expected;
    };
    // Durations are exact to the nanosecond. 3s + 1ns needs all nine decimals, 3.000000001, and
    // 59s + 999999999ns must not round up to 60. Trailing zeros are dropped, so 1500ms gives 1.5
    // and not 1.500000000.
    const DurationCase durations[] = {
        {2s, "2"},
        {100ms, "0.1"},
        {100ns, "0.0000001"},
        {250ms, "0.25"},
        {0ns, "0"},
        {1500ms, "1.5"},
        {3s + 1ns, "3.000000001"},
        {59s + 999999999ns, "59.999999999"},
    };
    for (const auto& c : durations) EXPECT_EQ(render_time_seconds(c.duration), c.expected) << c.duration.count();
}

using fixture::completed;

// The deviation in the expected lines is max minus min, here 150.25 - 100 = 50.25, so changing
// either bound changes those literals. The sum does not appear in them. A throughput of 0 leaves
// the mib_per_second member out altogether.
BenchSummary bench_summary(std::uint64_t mb_per_second) {
    BenchSummary bench;
    bench.sum = 1234.5;
    bench.min = 100;
    bench.max = 150.25;
    bench.median = 120.5;
    bench.mb_per_second = mb_per_second;
    return bench;
}

// Starts with a line break, as the failure report of a failed check does.
const std::string failure_report =
    "\nthread 'golden_setup' panicked at tests/golden_vesk.cpp:42:5:\nsetup: exit code\n  left: 1\n right: 0\n";

// `make` builds the completed case when its row runs, and `show_output` becomes the report's
// setting of that name. `expected` leaves out the final line feed, which the test adds.
struct ResultCase {
    const char* title;
    std::function<CompletedCase()> make;
    bool show_output;
    std::string expected;
};

// Captured output appears for a failed case whatever the setting, for a passing one only with
// show_output, and for a benchmark not even then: the "noise" row has it on and still expects no
// stdout. Member order is part of the check: exec_time comes first, then stdout, then message or
// reason. An absent time or empty output drops its member instead of writing an empty one.
TEST(JsonReport, ResultLineForEachOutcome) {
    const ResultCase cases[] = {
        {"ok", [] { return completed("golden_setup", Outcome::ok()); }, false,
         R"({ "type": "test", "name": "golden_setup", "event": "ok" })"},
        {"ok with time", [] { return completed("golden_setup", Outcome::ok(), 250ms); }, false,
         R"({ "type": "test", "name": "golden_setup", "event": "ok", "exec_time": 0.25 })"},
        {"ok with output, not shown", [] { return completed("golden_setup", Outcome::ok(), {}, "hi\n"); }, false,
         R"({ "type": "test", "name": "golden_setup", "event": "ok" })"},
        {"ok with output, shown", [] { return completed("golden_setup", Outcome::ok(), 2s, "hi\n"); }, true,
         R"({ "type": "test", "name": "golden_setup", "event": "ok", "exec_time": 2, "stdout": "hi\n" })"},
        {"failed with its failure report", [] { return completed("golden_setup", Outcome::failed(), {}, failure_report); },
         false,
         R"({ "type": "test", "name": "golden_setup", "event": "failed", "stdout": "\nthread 'golden_setup' )"
         R"(panicked at tests/golden_vesk.cpp:42:5:\nsetup: exit code\n  left: 1\n right: 0\n" })"},
        {"failed without output", [] { return completed("golden_setup", Outcome::failed()); }, false,
         R"({ "type": "test", "name": "golden_setup", "event": "failed" })"},
        {"failed with a message", [] { return completed("golden_deliver", Outcome::failed_with("did \"not\" panic"), 100ms, "out"); },
         false,
         R"({ "type": "test", "name": "golden_deliver", "event": "failed", "exec_time": 0.1, "stdout": "out", )"
         R"("message": "did \"not\" panic" })"},
        {"time limit", [] { return completed("golden_stop_all", Outcome::time_limit_failed(), 1500ms, "slow\n"); }, false,
         R"({ "type": "test", "name": "golden_stop_all", "event": "failed", "exec_time": 1.5, "stdout": "slow\n", )"
         R"("reason": "time limit exceeded" })"},
        {"ignored with a reason",
         [] {
             // The text of an ignored case comes from its descriptor, not from the Outcome, so it
             // is set after completed() has built the case. Without it the line has no message
             // member, as the next row shows.
             auto done = completed("golden_list_empty", Outcome::ignored());
             fixture::change_descriptor(done.desc, [](CaseDescriptor& desc) {
                 desc.ignore = true;
                 desc.ignore_message = "needs \"live\" tool";
             });
             return done;
         },
         true, R"({ "type": "test", "name": "golden_list_empty", "event": "ignored", "message": "needs \"live\" tool" })"},
        {"ignored without a reason", [] { return completed("golden_list_empty", Outcome::ignored()); }, false,
         R"({ "type": "test", "name": "golden_list_empty", "event": "ignored" })"},
        {"bench with throughput", [] { return completed("measure", Outcome::measured(bench_summary(42)), {}, "noise"); },
         true, R"({ "type": "bench", "name": "measure", "median": 120.5, "deviation": 50.25, "mib_per_second": 42 })"},
        {"bench without throughput", [] { return completed("measure", Outcome::measured(bench_summary(0)), 1s); }, false,
         R"({ "type": "bench", "name": "measure", "median": 120.5, "deviation": 50.25 })"},
        {"ill-formed output byte", [] { return completed("golden_setup", Outcome::failed(), {}, "a\xff" "b\n"); }, false,
         "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"failed\", \"stdout\": \"a\xEF\xBF\xBD" "b\\n\" }"},
        {"name that needs escapes", [] { return completed("q\"b\\t\tdel\x7f gr\xC3\xBCn", Outcome::ok()); }, false,
         "{ \"type\": \"test\", \"name\": \"q\\\"b\\\\t\\tdel\\u007f gr\xC3\xBCn\", \"event\": \"ok\" }"},
    };
    std::string all_lines;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // A fresh output for each row keeps the write count below at exactly one.
        auto output = std::make_shared<RecordingOutput>();
        JsonReport report(ReportSink::plain(output), {.show_output = c.show_output});
        EXPECT_TRUE(report.report_case_result(c.make()).ok());
        // This must be an assertion that stops the test, because the following lines index
        // writes[0].
        ASSERT_EQ(output->writes.size(), 1u) << "one write per line";
        EXPECT_EQ(output->writes[0], c.expected + "\n");
        all_lines += output->writes[0];
    }
    // The rows' lines are parsed together as one stream, so they must be separated properly as
    // well as be valid one by one.
    EXPECT_TRUE(fixture::is_json_event_stream(all_lines));
}

// JSON text must be valid UTF-8, so ill-formed bytes can't be passed on as they are. They are
// expected to come back as lossy_text renders them: in the table above, the byte FF between "a"
// and "b" turns into EF BF BD, the replacement character U+FFFD.
TEST(JsonReport, EveryKindOfToolOutputParsesAndDecodesToItsLossyText) {
    std::string lines;
    std::string expected_hex;
    for (const std::string& bytes : fixture::hostile_byte_sequences()) {
        auto output = std::make_shared<RecordingOutput>();
        JsonReport report(ReportSink::plain(output), ReportSettings{});
        // The same bytes serve as the failure message and as the captured output, so one line
        // tests both members. The outcome has to be a failure: with default settings a passing
        // case would write no stdout.
        auto result = completed("golden_setup", Outcome::failed_with(bytes), {}, bytes);
        ASSERT_TRUE(report.report_case_result(result).ok());
        ASSERT_EQ(output->writes.size(), 1u);
        // find returns the first line feed, so equality with the last index proves there is just
        // one. A raw line feed from the tool's output would be found earlier and would split the
        // event in two.
        EXPECT_EQ(output->writes[0].find('\n'), output->writes[0].size() - 1) << "one line: " << to_hex(bytes);
        lines += output->writes[0];
        expected_hex += to_hex(lossy_text(bytes)) + "\n";
    }
    ASSERT_TRUE(fixture::is_json_event_stream(lines));
    // Each result adds one hex line, in the order of the sequences, so a missing or swapped member
    // shows up as a shifted line.
    EXPECT_EQ(fixture::decode_json_member_to_hex(lines, "stdout"), expected_hex);
    EXPECT_EQ(fixture::decode_json_member_to_hex(lines, "message"), expected_hex);
}

// A timeout event does not settle a case: golden_deliver is reported as timed out, then finishes
// ok, and the run still ends as passed.
TEST(JsonReport, PassingRunStream) {
    auto output = std::make_shared<RecordingOutput>();
    JsonReport report(ReportSink::plain(output), ReportSettings{});
    RunSummary summary;
    summary.total = 2;

    const auto setup = fixture::marked(fixture::plain_case("golden_setup"));
    const auto deliver = fixture::marked(fixture::plain_case("golden_deliver"));
    EXPECT_TRUE(report.report_run_start(2, std::nullopt).ok());
    EXPECT_TRUE(report.report_case_start(setup).ok());
    EXPECT_TRUE(report.report_case_start(deliver).ok());
    EXPECT_TRUE(report.report_case_timeout(deliver).ok());
    EXPECT_TRUE(report.report_case_result(completed("golden_setup", Outcome::ok())).ok());
    // The report first sees the summary in report_run_end, so these counts are kept by hand and
    // only their final values matter.
    summary.passed = 1;
    EXPECT_TRUE(report.report_case_result(completed("golden_deliver", Outcome::ok())).ok());
    summary.passed = 2;
    summary.exec_time = 1500ms;
    const auto end = report.report_run_end(summary);
    ASSERT_TRUE(end.ok());
    // The result has two layers: ok() says that the closing line was written, value() says whether
    // the run passed.
    EXPECT_TRUE(end.value());

    const std::vector<std::string> expected{
        "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 2 }\n",
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_setup\" }\n",
        "{ \"type\": \"test\", \"event\": \"started\", \"name\": \"golden_deliver\" }\n",
        "{ \"type\": \"test\", \"event\": \"timeout\", \"name\": \"golden_deliver\" }\n",
        "{ \"type\": \"test\", \"name\": \"golden_setup\", \"event\": \"ok\" }\n",
        "{ \"type\": \"test\", \"name\": \"golden_deliver\", \"event\": \"ok\" }\n",
        "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 2, \"failed\": 0, \"ignored\": 0, \"measured\": 0, "
        "\"filtered_out\": 0, \"exec_time\": 1.5 }\n",
    };
    // Comparing the list of writes, not the joined bytes, also pins down that each event is one
    // whole write.
    EXPECT_EQ(output->writes, expected);
    EXPECT_TRUE(fixture::is_json_event_stream(output->bytes()));
}

// No case results are reported here, so the closing counts can only come from the summary. Passed,
// failed, ignored and measured add up to the total of 3, while the 6 filtered-out cases stand
// outside it.
TEST(JsonReport, FailingShuffledRunEndsFailed) {
    auto output = std::make_shared<RecordingOutput>();
    JsonReport report(ReportSink::plain(output), ReportSettings{});
    RunSummary summary;
    summary.total = 3;
    summary.passed = 1;
    summary.failed = 1;
    summary.ignored = 1;
    summary.measured = 0;
    summary.filtered_out = 6;
    summary.exec_time = 0ns;
    // The seed is the largest 64-bit unsigned value, 2^64 - 1. It must be printed as an integer,
    // since going through a double would round it up to 18446744073709551616.
    EXPECT_TRUE(report.report_run_start(3, 18446744073709551615ull).ok());
    const auto end = report.report_run_end(summary);
    ASSERT_TRUE(end.ok());
    // A failed case makes the value false, yet the call itself succeeded, which is why ok() is
    // asserted separately.
    EXPECT_FALSE(end.value());
    EXPECT_EQ(output->bytes(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 3, \"shuffle_seed\": 18446744073709551615 }\n"
              "{ \"type\": \"suite\", \"event\": \"failed\", \"passed\": 1, \"failed\": 1, \"ignored\": 1, "
              "\"measured\": 0, \"filtered_out\": 6, \"exec_time\": 0 }\n");
    EXPECT_TRUE(fixture::is_json_event_stream(output->bytes()));
}

// Selecting no case counts as a passed run, even though 9 were filtered out. The 100ns run time
// also shows that the closing line uses plain decimals and no exponent.
TEST(JsonReport, RunWithNothingSelected) {
    auto output = std::make_shared<RecordingOutput>();
    JsonReport report(ReportSink::plain(output), ReportSettings{});
    RunSummary summary;
    summary.filtered_out = 9;
    summary.exec_time = 100ns;
    EXPECT_TRUE(report.report_run_start(0, std::nullopt).ok());
    EXPECT_TRUE(report.report_run_end(summary).value());
    EXPECT_EQ(output->bytes(),
              "{ \"type\": \"suite\", \"event\": \"started\", \"test_count\": 0 }\n"
              "{ \"type\": \"suite\", \"event\": \"ok\", \"passed\": 0, \"failed\": 0, \"ignored\": 0, "
              "\"measured\": 0, \"filtered_out\": 9, \"exec_time\": 0.0000001 }\n");
}

TEST(JsonReport, ListingLines) {
    auto output = std::make_shared<RecordingOutput>();
    JsonReport report(ReportSink::plain(output), ReportSettings{});

    auto setup = fixture::plain_case("golden_setup");
    // The backslash must come out doubled in the listing, since source paths are escaped like any
    // other string.
    setup.source_path = "tests\\golden_vesk.cpp";
    setup.start_line = 195;
    setup.start_col = 4;
    setup.end_line = 195;
    setup.end_col = 16;
    // The position is left as the fixture sets it, so the listing prints zeros for the four line
    // and column members instead of dropping them.
    auto ignored = fixture::plain_case("golden_later");
    ignored.ignore = true;
    ignored.ignore_message = "waits for \"live\"";
    auto bench = fixture::benchmark_case("measure");

    EXPECT_TRUE(report.begin_listing().ok());
    EXPECT_TRUE(report.report_listed_case(setup, "test").ok());
    EXPECT_TRUE(report.report_listed_case(ignored, "test").ok());
    // The kind passed here becomes the line's type, so a listed benchmark says "benchmark",
    // whereas its result line says "bench".
    EXPECT_TRUE(report.report_listed_case(bench, "benchmark").ok());
    // The counts are tests, benchmarks and ignored. The total is 2 + 1 = 3: the ignored case is
    // already among the two tests and is not added again.
    EXPECT_TRUE(report.end_listing(ListingCounts{2, 1, 1}).ok());

    const std::vector<std::string> expected{
        "{ \"type\": \"suite\", \"event\": \"discovery\" }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_setup\", \"ignore\": false, "
        "\"ignore_message\": \"\", \"source_path\": \"tests\\\\golden_vesk.cpp\", \"start_line\": 195, "
        "\"start_col\": 4, \"end_line\": 195, \"end_col\": 16 }\n",
        "{ \"type\": \"test\", \"event\": \"discovered\", \"name\": \"golden_later\", \"ignore\": true, "
        "\"ignore_message\": \"waits for \\\"live\\\"\", \"source_path\": \"tests/golden_vesk.cpp\", "
        "\"start_line\": 0, \"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n",
        "{ \"type\": \"benchmark\", \"event\": \"discovered\", \"name\": \"measure\", \"ignore\": false, "
        "\"ignore_message\": \"\", \"source_path\": \"tests/golden_vesk.cpp\", \"start_line\": 0, "
        "\"start_col\": 0, \"end_line\": 0, \"end_col\": 0 }\n",
        "{ \"type\": \"suite\", \"event\": \"completed\", \"tests\": 2, \"benchmarks\": 1, \"total\": 3, "
        "\"ignored\": 1 }\n",
    };
    EXPECT_EQ(output->writes, expected);
    EXPECT_TRUE(fixture::is_json_event_stream(output->bytes()));
}

TEST(JsonReport, WriteErrorsAreReturned) {
    auto output = std::make_shared<RecordingOutput>();
    // Failing from write 0 means that not even the first line gets out.
    output->fail_from = 0;
    JsonReport report(ReportSink::plain(output), ReportSettings{});
    const IoStatus start = report.report_run_start(9, std::nullopt);
    ASSERT_TRUE(start.failed());
    EXPECT_EQ(start.error().kind, IoErrorKind::BrokenPipe);
    // A closing line that can't be written yields an error in place of a verdict, so value() must
    // not be read here. The earlier failure doesn't end the report's use: this call and the next
    // each try again and return their own error.
    const auto end = report.report_run_end(RunSummary{});
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error().kind, IoErrorKind::BrokenPipe);
    EXPECT_TRUE(report.begin_listing().failed());
}

}  // namespace
}  // namespace golden
