// PrettyReport and TerseReport byte for byte over an in-memory output:
// headers, labels and result lines, timeouts, terse progress lines, sections,
// the summary line, colours, listings, flushing and output errors.
#include <gtest/gtest.h>

#include "runner/execution/run_summary.hpp"
#include "selftest/case_table_fixture.hpp"
#include "runner/report/console_text.hpp"
#include "runner/report/report_writer.hpp"
#include "runner/report/terminal/escape_terminal.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terminal/terminfo_library.hpp"
#include "runner/report/terse_report.hpp"

namespace golden {
namespace {

using std::chrono::milliseconds;

// Shows colour changes as "<N>" and resets as "</>" in the same output.
class MarkingTerminal final : public ColorTerminal {
public:
    // The output is shared with the test, which still needs it after the report has taken over the
    // terminal.
    explicit MarkingTerminal(std::shared_ptr<MemoryOutput> output) : output_(std::move(output)) {}
    IoStatus write(std::string_view bytes) override { return output_->write(bytes); }
    IoStatus flush() override { return output_->flush(); }
    // Accepts whatever number it is given, so a test sees the colour the report asked for, with no
    // fallback for a small palette.
    IoResult<bool> set_foreground(std::uint32_t color) override {
        (void)output_->write("<" + std::to_string(color) + ">");
        return true;
    }
    IoResult<bool> reset_colors() override {
        (void)output_->write("</>");
        return true;
    }

private:
    std::shared_ptr<MemoryOutput> output_;
};

// Records writes ("w") and flushes ("f") in order.
class TracingOutput final : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override {
        // One letter for a call, whatever its length, so two writes without a flush between them
        // show up as "ww".
        trace += "w";
        text.append(bytes);
        return {};
    }
    IoStatus flush() override {
        trace += "f";
        return {};
    }
    std::string trace;
    std::string text;
};

// Fails every write after the first `good_writes`.
class FailingOutput final : public ByteOutput {
public:
    explicit FailingOutput(int good_writes) : good_writes_(good_writes) {}
    IoStatus write(std::string_view) override {
        // The value before the decrement is compared: starting from 2, the first two writes see 2
        // and 1 and succeed, the third sees 0 and fails. EPIPE is what the tests expect back as
        // IoErrorKind::BrokenPipe.
        if (good_writes_-- > 0) return {};
        return IoError::from_errno(EPIPE);
    }
    IoStatus flush() override { return {}; }

private:
    int good_writes_;
};

// Sets a name, a kind and an ignore reason and leaves the other fields at their defaults. Padding
// isn't among the parameters, so the benchmark tests set it on the returned value. The kind
// matters where times are coloured, since it selects the limits.
MarkedDescriptor named(std::string name, CaseKind kind = CaseKind::Integration,
                       std::optional<std::string> ignore_message = std::nullopt) {
    CaseDescriptor desc;
    desc.name = std::move(name);
    desc.kind = kind;
    desc.ignore_message = std::move(ignore_message);
    return fixture::marked(std::move(desc));
}

// A time that isn't given stays absent, which differs from zero: a report then shows no time even
// when it has limits.
CompletedCase finished(MarkedDescriptor desc, Outcome outcome, std::string output = "",
                       std::optional<Nanoseconds> time = std::nullopt) {
    CompletedCase completed;
    completed.desc = std::move(desc);
    completed.outcome = std::move(outcome);
    completed.output = std::move(output);
    completed.exec_time = time;
    return completed;
}

// Feeds a whole run to a formatter: start, each case (with its start event),
// end, keeping the summary with the run driver's own record_result.
struct RunScript {
    // Deliberately usable without naming the type, so drive(report, {nine_passing()}) works: the
    // outer braces make the script and what is inside them its results. Marking it explicit would
    // break those calls.
    RunScript(std::vector<CompletedCase> results = {}) : results(std::move(results)) {}

    std::vector<CompletedCase> results;
    std::optional<std::uint64_t> seed;
    std::size_t filtered_out = 0;
    std::optional<std::size_t> announced;  // defaults to the number of results
};

struct RunResult {
    RunSummary summary;
    bool succeeded = false;
};

// Runs the cases strictly one after another, even for a formatter set to parallel: each start is
// followed at once by its own result. Timeouts have no place in a script, so tests about them call
// the formatter directly. The summary is updated after the result is reported and handed over
// complete at the end.
RunResult drive(ReportFormatter& formatter, const RunScript& script) {
    RunResult run;
    run.summary.total = script.announced.value_or(script.results.size());
    run.summary.filtered_out = script.filtered_out;
    EXPECT_TRUE(formatter.report_run_start(run.summary.total, script.seed).ok());
    for (const auto& completed : script.results) {
        EXPECT_TRUE(formatter.report_case_start(completed.desc).ok());
        EXPECT_TRUE(formatter.report_case_result(completed).ok());
        // Passed cases are always listed; each formatter's show_output
        // setting decides whether they are shown.
        record_result(run.summary, CompletedCase(completed), true);
    }
    // A fixed duration in place of a measured one keeps the summary line the same on each run:
    // 1070 ms is written as 1.07s.
    run.summary.exec_time = milliseconds(1070);
    auto end = formatter.report_run_end(run.summary);
    EXPECT_TRUE(end);
    // A run end that failed and one that answered false both give false; the expectation just
    // before reports the first kind.
    run.succeeded = end && end.value();
    return run;
}

// Names count up from case_0, and a count of 0 gives an empty list. Terse reports don't show these
// names, because a passed case is a single dot there.
std::vector<CompletedCase> passing(std::size_t count) {
    std::vector<CompletedCase> results;
    for (std::size_t i = 0; i < count; ++i) results.push_back(finished(named("case_" + std::to_string(i)), Outcome::ok()));
    return results;
}

// The order matters: the expected text is built by walking this array, and the test with one
// failure removes the first entry and adds golden_setup again at the end as the failing case.
const char* kNine[] = {"golden_setup",       "golden_deliver",      "golden_list",
                       "golden_stop",        "golden_unknown_cmd",  "golden_session_resume",
                       "golden_cleanup_session", "golden_cleanup_session_empty", "golden_list_empty"};

std::vector<CompletedCase> nine_passing() {
    std::vector<CompletedCase> results;
    for (const char* name : kNine) results.push_back(finished(named(name), Outcome::ok()));
    return results;
}

// Holds the output for the test while the sink shares it, so the bytes can be read after the sink
// has been moved into a report. Marked does the same with a MarkingTerminal, which makes colour
// changes part of the text.
struct Plain {
    std::shared_ptr<MemoryOutput> output = std::make_shared<MemoryOutput>();
    ReportSink sink() const { return ReportSink::plain(output); }
};

struct Marked {
    std::shared_ptr<MemoryOutput> output = std::make_shared<MemoryOutput>();
    ReportSink sink() const { return ReportSink::with_terminal(std::make_unique<MarkingTerminal>(output)); }
};

// ---- pretty ----

TEST(PrettyReport, ParallelRunOfNinePassingCases) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    auto run = drive(report, {nine_passing()});
    std::string expected = "\nrunning 9 tests\n";
    for (const char* name : kNine) expected += "test " + std::string(name) + " ... ok\n";
    expected += "\ntest result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n";
    EXPECT_EQ(out.output->bytes(), expected);
    EXPECT_TRUE(run.succeeded);
}

TEST(PrettyReport, HeaderAndSummaryOfSmallRuns) {
    Plain one;
    PrettyReport one_report(one.sink(), {.parallel = true});
    RunScript one_script({finished(named("golden_setup"), Outcome::ok())});
    one_script.seed = 42;
    one_script.filtered_out = 8;
    drive(one_report, one_script);
    // A total of exactly 1 drops the plural s, and the seed is mentioned because the script has
    // one. The filtered cases appear in the summary alone and don't add to the number announced.
    EXPECT_EQ(one.output->bytes(),
              "\nrunning 1 test (shuffle seed: 42)\ntest golden_setup ... ok\n"
              "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 8 filtered out; finished in 1.07s\n\n");

    Plain none;
    PrettyReport none_report(none.sink(), {.parallel = true});
    RunScript none_script;
    none_script.filtered_out = 9;
    auto run = drive(none_report, none_script);
    EXPECT_EQ(none.output->bytes(),
              "\nrunning 0 tests\n"
              "\ntest result: ok. 0 passed; 0 failed; 0 ignored; 0 measured; 9 filtered out; finished in 1.07s\n\n");
    // A run with no cases counts as a success, since success depends on nothing having failed.
    EXPECT_TRUE(run.succeeded);
}

TEST(PrettyReport, SerialRunWritesTheLabelWhenTheCaseStarts) {
    Plain out;
    // Default settings leave parallel off. The label can then go out at the start, because no
    // other case will write before this one's result completes the line.
    PrettyReport report(out.sink(), ReportSettings{});
    auto desc = named("golden_setup");
    ASSERT_TRUE(report.report_case_start(desc).ok());
    EXPECT_EQ(out.output->bytes(), "test golden_setup ... ");
    ASSERT_TRUE(report.report_case_result(finished(desc, Outcome::ok())).ok());
    EXPECT_EQ(out.output->bytes(), "test golden_setup ... ok\n");
}

TEST(PrettyReport, ParallelRunWritesTheLabelWithTheResult) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    auto desc = named("golden_setup");
    ASSERT_TRUE(report.report_case_start(desc).ok());
    // Holding the label back keeps lines whole when several cases run at once. The timeout message
    // arrives while the case is still running, so it has to name the case itself and end its own
    // line.
    EXPECT_EQ(out.output->bytes(), "");
    ASSERT_TRUE(report.report_case_timeout(desc).ok());
    ASSERT_TRUE(report.report_case_result(finished(desc, Outcome::ok())).ok());
    EXPECT_EQ(out.output->bytes(),
              "test golden_setup has been running for over 60 seconds\ntest golden_setup ... ok\n");
}

TEST(PrettyReport, ResultWordsByOutcome) {
    auto ignored_with_reason = named("golden_ignored", CaseKind::Integration, "not on this system");
    BenchSummary bench;
    bench.median = 1005.2;
    bench.min = 10;
    bench.max = 22.3;
    auto bench_desc = named("bench_x");
    bench_desc.padding = PaddingMark::PadRight;
    struct Row {
        CompletedCase completed;
        std::string plain;
        std::string colored;
    };
    // The benchmark name is padded to ten columns, three spaces after bench_x and then the one
    // before the dots. The rows named "a" get none, so the width applies just to a descriptor
    // marked PadRight. The median is right-aligned, seven spaces and eight characters after the
    // colon, and the spread is 22.3 - 10 = 12.30. The message given to failed_with doesn't show on
    // the result line.
    const Row rows[] = {
        {finished(named("a"), Outcome::ok()), "test a ... ok\n", "test a ... <2>ok</>\n"},
        {finished(named("a"), Outcome::failed()), "test a ... FAILED\n", "test a ... <1>FAILED</>\n"},
        {finished(named("a"), Outcome::failed_with("note")), "test a ... FAILED\n", "test a ... <1>FAILED</>\n"},
        {finished(named("a"), Outcome::time_limit_failed()), "test a ... FAILED (time limit exceeded)\n",
         "test a ... <1>FAILED (time limit exceeded)</>\n"},
        {finished(named("a"), Outcome::ignored()), "test a ... ignored\n", "test a ... <3>ignored</>\n"},
        {finished(ignored_with_reason, Outcome::ignored()), "test golden_ignored ... ignored, not on this system\n",
         "test golden_ignored ... <3>ignored, not on this system</>\n"},
        {finished(bench_desc, Outcome::measured(bench)), "test bench_x    ... bench:       1,005.20 ns/iter (+/- 12.30)\n",
         "test bench_x    ... <6>bench</>:       1,005.20 ns/iter (+/- 12.30)\n"},
    };
    for (const auto& row : rows) {
        Plain plain;
        PrettyReport plain_report(plain.sink(), {.name_width = 10, .parallel = true});
        ASSERT_TRUE(plain_report.report_case_result(row.completed).ok());
        EXPECT_EQ(plain.output->bytes(), row.plain);

        Marked marked;
        PrettyReport colored_report(marked.sink(), {.name_width = 10, .parallel = true});
        ASSERT_TRUE(colored_report.report_case_result(row.completed).ok());
        EXPECT_EQ(marked.output->bytes(), row.colored);
    }
}

TEST(PrettyReport, ReportedTimesAreColouredAgainstTheLimitsOfTheCaseKind) {
    struct Row {
        CaseKind kind;
        Nanoseconds time;
        std::string colored;
    };
    // A limit counts as reached at its exact value. A unit case is uncoloured at 49 ms, gets
    // colour 3 at 50 and colour 1 at 100. An integration case has colour 3 from 500 to 999, and an
    // Unknown case has no colour even just under a minute. The brackets around the seconds are the
    // report's own text, while those holding a single digit or a slash come from MarkingTerminal.
    const Row rows[] = {
        {CaseKind::Unit, milliseconds(49), "test a ... <2>ok</> <0.049s>\n"},
        {CaseKind::Unit, milliseconds(50), "test a ... <2>ok</><3> <0.050s></>\n"},
        {CaseKind::Unit, milliseconds(100), "test a ... <2>ok</><1> <0.100s></>\n"},
        {CaseKind::Integration, milliseconds(153), "test a ... <2>ok</> <0.153s>\n"},
        {CaseKind::Integration, milliseconds(500), "test a ... <2>ok</><3> <0.500s></>\n"},
        {CaseKind::Integration, milliseconds(999), "test a ... <2>ok</><3> <0.999s></>\n"},
        {CaseKind::Documentation, milliseconds(1000), "test a ... <2>ok</><1> <1.000s></>\n"},
        {CaseKind::Unknown, milliseconds(59999), "test a ... <2>ok</> <59.999s>\n"},
    };
    for (const auto& row : rows) {
        auto completed = finished(named("a", row.kind), Outcome::ok(), "", row.time);
        Marked marked;
        PrettyReport colored(marked.sink(), {.time_limits = TimeLimits{}, .parallel = true});
        ASSERT_TRUE(colored.report_case_result(completed).ok());
        EXPECT_EQ(marked.output->bytes(), row.colored);

        // Colours off means a plain sink: the time is written plainly too.
        Plain off;
        PrettyReport plain(off.sink(), {.time_limits = TimeLimits{}, .parallel = true});
        ASSERT_TRUE(plain.report_case_result(completed).ok());
        // The digits are already pinned by the coloured rows, so case_time_text may supply them
        // here; what this checks is that nothing is added around them.
        EXPECT_EQ(off.output->bytes(), "test a ... ok <" + case_time_text(row.time) + ">\n");
    }
}

// Each half is taken away in turn: first limits but no measured time, then a time of 153 ms but no
// limits. Neither line may show a time.
TEST(PrettyReport, TimesAreShownOnlyWithLimitsAndAMeasuredTime) {
    Plain with_limits;
    PrettyReport report(with_limits.sink(), {.time_limits = TimeLimits{}, .parallel = true});
    ASSERT_TRUE(report.report_case_result(finished(named("a"), Outcome::ignored())).ok());
    EXPECT_EQ(with_limits.output->bytes(), "test a ... ignored\n");

    Plain without;
    PrettyReport untimed(without.sink(), {.parallel = true});
    ASSERT_TRUE(untimed.report_case_result(finished(named("a"), Outcome::ok(), "", milliseconds(153))).ok());
    EXPECT_EQ(without.output->bytes(), "test a ... ok\n");
}

TEST(PrettyReport, OneFailureWithCapturedOutput) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    auto results = nine_passing();
    results.erase(results.begin());
    results.push_back(finished(named("golden_setup"), Outcome::failed(), "report text\n"));
    auto run = drive(report, {results});
    const std::string& bytes = out.output->bytes();
    const std::string tail =
        "test golden_setup ... FAILED\n"
        "\nfailures:\n\n---- golden_setup stdout ----\nreport text\n\n"
        "\nfailures:\n    golden_setup\n"
        "\ntest result: FAILED. 8 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n";
    // The sizes are unsigned, so for a shorter output the subtraction below would wrap round to a
    // huge position and substr would throw. The assertion stops the test with a readable failure
    // first.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
    EXPECT_FALSE(run.succeeded);
}

TEST(PrettyReport, FailureWithNothingCaptured) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    auto run = drive(report, {{finished(named("golden_setup"), Outcome::failed())}});
    // A failure without captured text gets no block of its own, so the first heading and its blank
    // line are followed directly by the heading of the name list. The name is still listed there.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 1 test\ntest golden_setup ... FAILED\n"
              "\nfailures:\n\nfailures:\n    golden_setup\n"
              "\ntest result: FAILED. 0 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n");
    EXPECT_FALSE(run.succeeded);
}

TEST(PrettyReport, SeveralFailuresKeepArrivalOrderForBlocksAndSortNames) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    drive(report, {{finished(named("golden_z"), Outcome::failed(), "z\n"),
                    finished(named("golden_m"), Outcome::failed_with("did not panic"), "m\n"),
                    finished(named("golden_a"), Outcome::failed(), "a\xFF\n")}});
    // Blocks keep the order of arrival, z, m, a, while the names below are sorted. One line feed
    // is added after each block's text: "z\n" gains a blank line, but the note has no line feed of
    // its own, so the next block follows it directly. The byte FF isn't valid UTF-8 and comes out
    // as the three bytes of U+FFFD.
    const std::string sections =
        "\nfailures:\n\n"
        "---- golden_z stdout ----\nz\n\n"
        "---- golden_m stdout ----\nm\nnote: did not panic\n"
        "---- golden_a stdout ----\na\xEF\xBF\xBD\n\n"
        "\nfailures:\n    golden_a\n    golden_m\n    golden_z\n"
        "\ntest result: FAILED.";
    EXPECT_NE(out.output->bytes().find(sections), std::string::npos) << out.output->bytes();
}

TEST(PrettyReport, ShowOutputPutsSuccessesFirst) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true, .show_output = true});
    RunScript script({finished(named("golden_b"), Outcome::ok()), finished(named("golden_a"), Outcome::ok(), "said\n"),
                      finished(named("golden_c"), Outcome::failed())});
    drive(report, script);
    // golden_b printed nothing, so it has no block but is still listed. It arrived before golden_a
    // and stands after it, since success names are sorted too.
    const std::string end =
        "\nsuccesses:\n\n---- golden_a stdout ----\nsaid\n\n"
        "\nsuccesses:\n    golden_a\n    golden_b\n"
        "\nfailures:\n\nfailures:\n    golden_c\n"
        "\ntest result: FAILED. 2 passed; 1 failed;";
    EXPECT_NE(out.output->bytes().find(end), std::string::npos) << out.output->bytes();
}

TEST(PrettyReport, ShowOutputWithNoSuccessesStillWritesTheSection) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true, .show_output = true});
    RunScript script({finished(named("golden_x"), Outcome::ignored())});
    drive(report, script);
    // An ignored case isn't a success, so there are no blocks and no names. Both headings are
    // still written, because the section depends on show_output and not on having anything to
    // show.
    EXPECT_NE(out.output->bytes().find("ignored\n\nsuccesses:\n\nsuccesses:\n\ntest result: ok."), std::string::npos)
        << out.output->bytes();
}

TEST(PrettyReport, TimeLimitFailuresGetTheirOwnSectionAfterTheFailures) {
    Plain out;
    PrettyReport report(out.sink(), {.parallel = true});
    auto run = drive(report, {{finished(named("golden_slow"), Outcome::time_limit_failed(), "slow\n"),
                               finished(named("golden_bad"), Outcome::failed())}});
    // The summary counts both cases as failed, but each is named in one section only. golden_bad
    // has no output and so no block; golden_slow has both a block and a name.
    const std::string end =
        "\nfailures:\n\nfailures:\n    golden_bad\n"
        "\nfailures (time limit exceeded):\n\n---- golden_slow stdout ----\nslow\n\n"
        "\nfailures (time limit exceeded):\n    golden_slow\n"
        "\ntest result: FAILED. 0 passed; 2 failed;";
    EXPECT_NE(out.output->bytes().find(end), std::string::npos) << out.output->bytes();
    EXPECT_FALSE(run.succeeded);

    Plain only;
    PrettyReport only_report(only.sink(), {.parallel = true});
    drive(only_report, {{finished(named("golden_slow"), Outcome::time_limit_failed())}});
    // With no ordinary failure the plain section is left out entirely. The line feeds on both
    // sides of the searched text keep it from matching the time limit heading, which also begins
    // with "failures".
    EXPECT_EQ(only.output->bytes().find("\nfailures:\n"), std::string::npos) << only.output->bytes();
    EXPECT_NE(only.output->bytes().find("\nfailures (time limit exceeded):\n    golden_slow\n"), std::string::npos);
}

TEST(PrettyReport, SummaryWordIsColoured) {
    Marked ok;
    PrettyReport ok_report(ok.sink(), {.parallel = true});
    drive(ok_report, {});
    // The colour covers just the word: the reset comes before the full stop, and the rest of the
    // line is plain.
    EXPECT_NE(ok.output->bytes().find("\ntest result: <2>ok</>. 0 passed"), std::string::npos);

    Marked failed;
    PrettyReport failed_report(failed.sink(), {.parallel = true});
    drive(failed_report, {{finished(named("a"), Outcome::failed())}});
    EXPECT_NE(failed.output->bytes().find("\ntest result: <1>FAILED</>. 0 passed"), std::string::npos);
}

TEST(PrettyReport, ListingLinesAndCountLine) {
    Plain out;
    PrettyReport report(out.sink(), ReportSettings{});
    ASSERT_TRUE(report.begin_listing().ok());
    ASSERT_TRUE(report.report_listed_case(*named("golden_deliver").descriptor, "test").ok());
    ASSERT_TRUE(report.report_listed_case(*named("golden_setup").descriptor, "test").ok());
    ASSERT_TRUE(report.end_listing({2, 0, 0}).ok());
    EXPECT_EQ(out.output->bytes(), "golden_deliver: test\ngolden_setup: test\n\n2 tests, 0 benchmarks\n");

    Plain empty;
    PrettyReport empty_report(empty.sink(), ReportSettings{});
    ASSERT_TRUE(empty_report.begin_listing().ok());
    ASSERT_TRUE(empty_report.end_listing({}).ok());
    // The blank line before the count separates it from the cases, so it is missing when no case
    // was listed.
    EXPECT_EQ(empty.output->bytes(), "0 tests, 0 benchmarks\n");
}

// ---- terse ----

TEST(TerseReport, NinePassingCasesEndTheDotsLineWithTheSummary) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    auto run = drive(report, {nine_passing()});
    // The dots leave their line open, and the line feed that starts the summary closes it. That is
    // why there is no blank line here, where PrettyReport has one.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 9 tests\n.........\n"
              "test result: ok. 9 passed; 0 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n");
    EXPECT_TRUE(run.succeeded);
}

TEST(TerseReport, HundredCasesBreakAfterEightySevenCharacters) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    drive(report, {passing(100)});
    // A full line holds 87 characters, then a space and the number of cases done out of the total.
    // The remaining 100 - 87 = 13 dots get no count, because the summary closes their line.
    const std::string expected = "\nrunning 100 tests\n" + std::string(87, '.') + " 87/100\n" + std::string(13, '.') +
                                 "\ntest result: ok. 100 passed;";
    EXPECT_EQ(out.output->bytes().substr(0, expected.size()), expected);
}

TEST(TerseReport, LongRunsRestartTheCountOnEachLine) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    auto results = passing(200);
    // The second line covers indexes 87 to 173, so index 100 is its fourteenth character: 13 dots,
    // the i, then 73 dots make 87 again. The count at its end is the running total, 174, and 26
    // cases are left for the last line.
    results[100].outcome = Outcome::ignored();
    drive(report, {results});
    const std::string dots(87, '.');
    std::string middle = std::string(13, '.') + "i" + std::string(73, '.');
    const std::string expected = "\nrunning 200 tests\n" + dots + " 87/200\n" + middle + " 174/200\n" +
                                 std::string(26, '.') + "\ntest result: ok. 199 passed; 0 failed; 1 ignored;";
    EXPECT_EQ(out.output->bytes().substr(0, expected.size()), expected);
}

TEST(TerseReport, FailureAfterThreePassesClosesTheLineFirst) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    auto results = passing(3);
    results.push_back(finished(named("golden_setup"), Outcome::failed()));
    results.push_back(finished(named("after"), Outcome::ok()));
    RunScript script(results);
    // The announced total of 9 appears in the header and in "3/9", although just five results
    // arrive. The summary line counts the results themselves, so it speaks of 4 passed and 1
    // failed.
    script.announced = 9;
    drive(report, script);
    // The section's leading line feed closes the last, unfinished line.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 9 tests\n... 3/9\ngolden_setup --- FAILED\n.\nfailures:\n\nfailures:\n    golden_setup\n"
              "\ntest result: FAILED. 4 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n");
}

TEST(TerseReport, FailureAsTheFirstResultHasNoProgressText) {
    Marked out;
    TerseReport report(out.sink(), {.parallel = true});
    ASSERT_TRUE(report.report_run_start(2, std::nullopt).ok());
    ASSERT_TRUE(report.report_case_result(finished(named("golden_setup"), Outcome::failed_with("x"))).ok());
    ASSERT_TRUE(report.report_case_result(finished(named("b"), Outcome::ok())).ok());
    ASSERT_TRUE(report.report_case_result(finished(named("c"), Outcome::time_limit_failed())).ok());
    // With no open line there is nothing to close, so the first failure is written without a
    // count. The failure still counts as progress: when c fails, the dot before it is closed with
    // 2, for golden_setup and b. Neither the message nor the time limit is mentioned, since this
    // format writes the bare word FAILED.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 2 tests\ngolden_setup --- <1>FAILED</>\n<2>.</> 2/2\nc --- <1>FAILED</>\n");
}

TEST(TerseReport, TimeoutLineLandsInTheMiddleOfTheDots) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    ASSERT_TRUE(report.report_run_start(88, std::nullopt).ok());
    // Stops one short of a full line, so the timeout message falls between the 86th and 87th
    // characters. The message doesn't restart the column count: the next dot is still the 87th and
    // ends the line with 87/88.
    for (int i = 0; i < 86; ++i) ASSERT_TRUE(report.report_case_result(passing(1)[0]).ok());
    ASSERT_TRUE(report.report_case_timeout(named("golden_slow")).ok());
    ASSERT_TRUE(report.report_case_result(passing(1)[0]).ok());
    EXPECT_EQ(out.output->bytes(), "\nrunning 88 tests\n" + std::string(86, '.') +
                                       "test golden_slow has been running for over 60 seconds\n. 87/88\n");
}

TEST(TerseReport, OnlyTimeLimitFailuresLeaveAnEmptyFailuresSection) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true});
    auto run = drive(report, {{finished(named("a"), Outcome::ok()),
                               finished(named("golden_slow"), Outcome::time_limit_failed(), "slow\n")}});
    // The slow case is named on its own line and counted in the summary, but this report has no
    // time limit section and doesn't list the case under failures either. Its captured "slow"
    // isn't shown. Both headings remain because the run did fail.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 2 tests\n. 1/2\ngolden_slow --- FAILED\n"
              "\nfailures:\n\nfailures:\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n");
    EXPECT_FALSE(run.succeeded);
}

TEST(TerseReport, FailuresSectionAndShowOutput) {
    Plain out;
    TerseReport report(out.sink(), {.parallel = true, .show_output = true});
    RunScript script({finished(named("golden_ok"), Outcome::ok(), "fine\n"),
                      finished(named("golden_bad"), Outcome::failed(), "bad\n")});
    drive(report, script);
    // The failure line has already ended its line, so the line feed that opens the first section
    // makes a blank one here. After an unfinished row of dots the same line feed merely closes the
    // row.
    EXPECT_EQ(out.output->bytes(),
              "\nrunning 2 tests\n. 1/2\ngolden_bad --- FAILED\n"
              "\nsuccesses:\n\n---- golden_ok stdout ----\nfine\n\n\nsuccesses:\n    golden_ok\n"
              "\nfailures:\n\n---- golden_bad stdout ----\nbad\n\n\nfailures:\n    golden_bad\n"
              "\ntest result: FAILED. 1 passed; 1 failed; 0 ignored; 0 measured; 0 filtered out; finished in 1.07s\n\n");
}

TEST(TerseReport, SingleIgnoredCaseNamesItsReasonAfterTheSummary) {
    auto ignored = named("golden_later", CaseKind::Integration, "needs network");
    auto unexplained = named("golden_later");

    struct Row {
        std::vector<CompletedCase> results;
        std::optional<std::size_t> announced;
        bool reason_line;
    };
    // The line needs a run of exactly one case that is ignored and has a reason. Each later row
    // breaks one condition: no reason, two cases, and one result where 2 were announced. The last
    // shows that the announced total is what counts.
    const Row rows[] = {
        {{finished(ignored, Outcome::ignored())}, std::nullopt, true},
        {{finished(unexplained, Outcome::ignored())}, std::nullopt, false},
        {{finished(ignored, Outcome::ignored()), finished(named("b"), Outcome::ok())}, std::nullopt, false},
        {{finished(ignored, Outcome::ignored())}, 2, false},
    };
    for (const auto& row : rows) {
        Plain out;
        TerseReport report(out.sink(), {.parallel = true});
        RunScript script(row.results);
        script.announced = row.announced;
        drive(report, script);
        const std::string line = "test: golden_later, ignore_message: needs network\n\n";
        const std::string& bytes = out.output->bytes();
        // Requiring the output to be longer than the line keeps the unsigned subtraction from
        // wrapping, and the && means it isn't evaluated otherwise.
        bool ends_with_line = bytes.size() > line.size() && bytes.substr(bytes.size() - line.size()) == line;
        EXPECT_EQ(ends_with_line, row.reason_line) << bytes;
        if (row.reason_line) {
            EXPECT_NE(bytes.find("finished in 1.07s\n\n" + line), std::string::npos);
        }
    }
}

TEST(TerseReport, BenchmarksWriteALineAndLeaveTheCountersAlone) {
    BenchSummary bench;
    bench.median = 12.3;
    auto desc = named("bench_x");
    desc.padding = PaddingMark::PadRight;

    Plain serial;
    TerseReport serial_report(serial.sink(), {.name_width = 9});
    ASSERT_TRUE(serial_report.report_run_start(3, std::nullopt).ok());
    ASSERT_TRUE(serial_report.report_case_start(named("plain_case")).ok());
    ASSERT_TRUE(serial_report.report_case_result(finished(named("plain_case"), Outcome::ok())).ok());
    ASSERT_TRUE(serial_report.report_case_start(desc).ok());
    ASSERT_TRUE(serial_report.report_case_result(finished(desc, Outcome::measured(bench))).ok());
    ASSERT_TRUE(serial_report.report_case_result(finished(named("x"), Outcome::failed())).ok());
    // The padded benchmark gets a label after the dot of plain_case, on the same line, while
    // plain_case itself got none. It ends with a line feed, but the count isn't touched: the
    // failure still finds one dot open and closes it with 1/3. The padding is two spaces, from 7
    // characters to 9, and the spread is 0.00 because min and max were left alone.
    EXPECT_EQ(serial.output->bytes(),
              "\nrunning 3 tests\n.test bench_x   ... bench:          12.30 ns/iter (+/- 0.00)\n 1/3\nx --- FAILED\n");

    Marked parallel;
    TerseReport parallel_report(parallel.sink(), {.name_width = 9, .parallel = true});
    ASSERT_TRUE(parallel_report.report_case_start(desc).ok());
    ASSERT_TRUE(parallel_report.report_case_result(finished(desc, Outcome::measured(bench))).ok());
    // In a parallel run the label also appears exactly once, and just the word bench is coloured,
    // not the figures.
    EXPECT_EQ(parallel.output->bytes(), "test bench_x   ... <6>bench</>:          12.30 ns/iter (+/- 0.00)\n");
}

TEST(TerseReport, ListingWritesOnlyCaseLines) {
    Plain out;
    TerseReport report(out.sink(), ReportSettings{});
    ASSERT_TRUE(report.begin_listing().ok());
    ASSERT_TRUE(report.report_listed_case(*named("golden_setup").descriptor, "test").ok());
    ASSERT_TRUE(report.end_listing({1, 0, 0}).ok());
    // The same calls on a PrettyReport would add a blank line and a count; here starting and
    // ending a listing succeed without writing anything.
    EXPECT_EQ(out.output->bytes(), "golden_setup: test\n");
}

// ---- both ----

TEST(ConsoleReports, EveryPieceIsFlushedAsSoonAsItIsWritten) {
    // The three outcomes give different pieces, and the measured times add the time text in the
    // pretty report, the one that gets limits below.
    std::vector<CompletedCase> results = {
        finished(named("a"), Outcome::ok(), "", milliseconds(3)),
        finished(named("b"), Outcome::failed(), "out\n", milliseconds(3)),
        finished(named("c"), Outcome::ignored()),
    };
    for (bool terse : {false, true}) {
        auto output = std::make_shared<TracingOutput>();
        std::unique_ptr<ReportFormatter> report;
        if (terse) {
            report = std::make_unique<TerseReport>(ReportSink::plain(output), ReportSettings{});
        } else {
            report = std::make_unique<PrettyReport>(ReportSink::plain(output),
                                                    ReportSettings{.time_limits = TimeLimits{}});
        }
        drive(*report, {results});
        ASSERT_FALSE(output->trace.empty());
        std::string alternating;
        // Half the trace's length in "wf" pairs is the one accepted pattern. A doubled write, a
        // missing flush or a trace of odd length makes the comparison fail.
        for (std::size_t i = 0; i < output->trace.size() / 2; ++i) alternating += "wf";
        EXPECT_EQ(output->trace, alternating) << (terse ? "terse" : "pretty") << "\n" << output->text;
    }
}

TEST(ConsoleReports, ColouredWordsAreFlushedOnceAfterTheReset) {
    auto output = std::make_shared<MemoryOutput>();
    ReportWriter out(ReportSink::with_terminal(std::make_unique<MarkingTerminal>(output)));
    out.word("ok", ReportColor::Green);
    EXPECT_EQ(output->bytes(), "<2>ok</>");
    // Setting the colour, the word and the reset are three writes but share one flush at the end,
    // so the colour is already switched back by the time they are pushed out. The plain text after
    // it brings the second flush.
    EXPECT_EQ(output->flushes(), 1u);
    out.text(" done");
    EXPECT_EQ(output->flushes(), 2u);
    EXPECT_TRUE(out.status().ok());
}

// Fails the write numbered `failing` (from 0) with a broken pipe and every
// later one with another error; counts the writes it was asked for.
class BreakingOutput final : public ByteOutput {
public:
    explicit BreakingOutput(int failing) : failing_(failing) {}
    IoStatus write(std::string_view bytes) override {
        // Refused writes are counted as well, so attempts shows whether anything was tried after
        // the failure.
        const int number = attempts++;
        if (number == failing_) return IoError::from_errno(EPIPE);
        // Later writes fail with a different error, so a writer that replaced its first error with
        // a newer one would be caught by the kind.
        if (number > failing_) return IoError::from_errno(EIO);
        text.append(bytes);
        return {};
    }
    IoStatus flush() override { return {}; }

    int attempts = 0;
    std::string text;

private:
    int failing_;
};

TEST(ConsoleReports, TheWriterKeepsTheFirstErrorAndWritesNothingAfterIt) {
    using Piece = void (*)(ReportWriter&);
    // Over a plain sink each piece makes a single write, even the coloured word, so a piece's
    // index is also the number of its write. That is what lets the loop choose which piece fails.
    const Piece pieces[] = {
        [](ReportWriter& out) { out.text("a"); },
        [](ReportWriter& out) { out.word("b", ReportColor::Red); },
        [](ReportWriter& out) { out.write("c"); },
        [](ReportWriter& out) { out.text("d"); },
    };
    for (int failing = 0; failing < 4; ++failing) {
        auto output = std::make_shared<BreakingOutput>(failing);
        ReportWriter out(ReportSink::plain(output));
        for (Piece piece : pieces) piece(out);
        // If the write numbered 2 fails, three were attempted and the text is "ab": the fourth
        // piece never reaches the output. The later calls report nothing themselves, and the error
        // is read once from status().
        EXPECT_EQ(output->attempts, failing + 1) << failing;
        EXPECT_EQ(output->text, std::string("abcd").substr(0, static_cast<std::size_t>(failing))) << failing;
        IoStatus status = out.status();
        ASSERT_TRUE(status.failed()) << failing;
        EXPECT_EQ(status.error().kind, IoErrorKind::BrokenPipe) << failing;
    }
}

TEST(ConsoleReports, WriteWordUsesTheTerminalDescription) {
    auto xterm = read_term_description("xterm");
    if (!xterm) GTEST_SKIP() << "no xterm entry in the terminal database";
    const std::string sgr0 = *xterm->string("sgr0");
    auto output = std::make_shared<MemoryOutput>();
    ReportSink sink = ReportSink::with_terminal(std::make_unique<EscapeTerminal>(output, *xterm));
    PrettyReport report(std::move(sink), {.parallel = true});
    ASSERT_TRUE(report.report_case_result(finished(named("golden_setup"), Outcome::ok())).ok());
    // The report asks for colour 2, the description's setaf turns it into \x1b[32m, and the reset
    // is the entry's own sgr0. The line feed comes after the reset, outside the colour.
    EXPECT_EQ(output->bytes(), "test golden_setup ... \x1b[32mok" + sgr0 + "\n");
}

TEST(ConsoleReports, OutputErrorsComeBackFromEveryOperation) {
    for (int good : {0, 1, 2}) {
        for (bool terse : {false, true}) {
            // Makes a new formatter with a new output for each operation, so the writes one
            // operation uses up don't shorten the allowance of the next.
            auto make = [&]() -> std::unique_ptr<ReportFormatter> {
                auto sink = ReportSink::plain(std::make_shared<FailingOutput>(good));
                if (terse) return std::make_unique<TerseReport>(std::move(sink), ReportSettings{.parallel = true});
                return std::make_unique<PrettyReport>(std::move(sink), ReportSettings{.parallel = true});
            };
            RunSummary summary;
            summary.failed = 1;
            // The failure gives report_run_end a section to write besides the summary, so it runs
            // into the failing write even when two are allowed to succeed.
            summary.failures.push_back({named("a"), "out"});
            auto end = make()->report_run_end(summary);
            ASSERT_FALSE(end) << good << terse;
            EXPECT_EQ(end.error().kind, IoErrorKind::BrokenPipe);
            auto result = make()->report_case_result(finished(named("a"), Outcome::failed()));
            // With 0 or 1 good writes a case result must fail in both formatters. With 2 nothing
            // is asked of it, since a short result line may be finished by then.
            if (good < 2) {
                ASSERT_TRUE(result.failed()) << good << terse;
                EXPECT_EQ(result.error().kind, IoErrorKind::BrokenPipe);
            }
        }
    }
    // The header is checked apart from the loop, with an output whose very first write fails. The
    // status is returned by value, so it outlives the temporary report.
    auto header = PrettyReport(ReportSink::plain(std::make_shared<FailingOutput>(0)), {.parallel = true})
                      .report_run_start(1, std::nullopt);
    ASSERT_TRUE(header.failed());
    EXPECT_EQ(header.error().kind, IoErrorKind::BrokenPipe);
}

}  // namespace
}  // namespace golden
