// GOLDEN_SLOWEST: the listener that times cases from start to result and
// lists the slowest after the summary, on a clock the test moves by hand; and
// end to end, where the list follows the console summary and nothing else.
#include "runner/report/slowest_cases.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "golden_build_paths.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/recording_output.hpp"
#include "golden/child_process.hpp"

namespace golden {
namespace {

using namespace std::chrono_literals;

// Starts every case at once, then ends them in the order given, each after
// the time given since the run's start.
std::string listed(std::size_t count, const std::vector<std::pair<std::string, Nanoseconds>>& endings) {
    auto output = std::make_shared<fixture::RecordingOutput>();
    // The listener's clock reads this variable by reference, so it is declared first and outlives
    // the listener. Moving it is the only way time passes here.
    SlowestCases::Clock::time_point now{};
    SlowestCases slowest(ReportSink::plain(output), count, [&now] { return now; });
    // All cases start while the clock stands at zero, so the time given for an ending is also that
    // case's duration.
    for (const auto& [name, time] : endings) {
        EXPECT_TRUE(slowest.report_case_start(fixture::marked(fixture::plain_case(name))).ok());
    }
    for (const auto& [name, time] : endings) {
        // Sets the time from zero instead of adding to it, so the endings need not be in rising
        // order.
        now = SlowestCases::Clock::time_point{} + time;
        EXPECT_TRUE(slowest.report_case_result(fixture::completed(name, Outcome::ok())).ok());
    }
    auto end = slowest.report_run_end(RunSummary{});
    // The value is read only when the call succeeded, as && stops at an error.
    EXPECT_TRUE(end.ok() && end.value());
    return output->bytes();
}

TEST(SlowestCases, ListsTheSlowestFirstUpToTheCount) {
    const std::vector<std::pair<std::string, Nanoseconds>> endings = {
        {"quick", 10ms}, {"middle", 250ms}, {"tied_first", 1500ms}, {"tied_second", 1500ms}};
    struct Row {
        std::size_t count;
        std::string expected;
    };
    // Of two cases with equal times, the one that comes first in `endings` is listed first, so a
    // count of 1 keeps tied_first. A count of 9 exceeds the four cases, and the heading then gives
    // the number listed, not the number asked for.
    const Row rows[] = {
        {1, "slowest 1 case:\n    1.500s tied_first\n"},
        {3, "slowest 3 cases:\n    1.500s tied_first\n    1.500s tied_second\n    0.250s middle\n"},
        {9, "slowest 4 cases:\n    1.500s tied_first\n    1.500s tied_second\n    0.250s middle\n    0.010s quick\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(listed(row.count, endings), row.expected) << row.count;
    EXPECT_EQ(listed(3, {}), "") << "a run in which no case ended lists nothing";
}

TEST(SlowestCases, AnOutputErrorComesBackFromTheEndOfTheRun) {
    auto output = std::make_shared<fixture::RecordingOutput>();
    // The start and the result still succeed on this failing output, so the error can come only
    // from the list written at the end of the run.
    output->fail_from = 0;
    SlowestCases slowest(ReportSink::plain(output), 2);
    ASSERT_TRUE(slowest.report_case_start(fixture::marked(fixture::plain_case("a"))).ok());
    ASSERT_TRUE(slowest.report_case_result(fixture::completed("a", Outcome::ok())).ok());
    auto end = slowest.report_run_end(RunSummary{});
    ASSERT_FALSE(end.ok());
    EXPECT_EQ(end.error().kind, IoErrorKind::BrokenPipe);
}

std::string fixture_stdout(std::vector<std::string> args, std::vector<suite::EnvironmentEntry> env,
                           int expected_status = 0) {
    // `env` is a copy, so this addition does not reach the caller.
    env.push_back({"TEST_BACKTRACE", "0"});
    auto ran = suite::run_captured(suite::Command{
        std::string(GOLDEN_BINARY_DIR) + "/golden_fixture" + GOLDEN_EXECUTABLE_SUFFIX, std::move(args), env});
    EXPECT_TRUE(ran.ok());
    // An empty string is also what some callers expect, but the check above has already failed the
    // test by then.
    if (!ran.ok()) return "";
    EXPECT_EQ(suite::exit_code_of(ran.value()), expected_status) << suite::bytes_text(ran.value().stderr_bytes);
    return std::string(suite::bytes_text(ran.value().stdout_bytes));
}

TEST(SlowestCases, FollowTheConsoleSummaryAndNoOtherFormat) {
    // Asks for three cases while --exact selects one, so the heading must say "1 case".
    const std::string pretty = fixture_stdout({"--exact", "passing::sleeps"}, {{"GOLDEN_SLOWEST", "3"}});
    const auto summary_end = pretty.find("filtered out; finished in ");
    ASSERT_NE(summary_end, std::string::npos) << pretty;
    // The list begins after the blank line that closes the summary. The search starts at the
    // summary's own text, so earlier blank lines do not count, and 2 skips both newlines.
    const std::string after = pretty.substr(pretty.find("\n\n", summary_end) + 2);
    EXPECT_TRUE(after.starts_with("slowest 1 case:\n    ")) << after;
    // The measured time varies from run to run, so only the text on either side of it is compared.
    EXPECT_TRUE(after.ends_with("s passing::sleeps\n")) << after;

    // The variable is set here too, so the missing list is due to the format.
    const std::string json = fixture_stdout({"-Zunstable-options", "--format", "json", "--exact", "passing::quiet"},
                                            {{"GOLDEN_SLOWEST", "1"}, {"TEST_UNSTABLE_OK", "1"}});
    EXPECT_EQ(json.find("slowest"), std::string::npos) << json;
    const std::string unset = fixture_stdout({"--exact", "passing::quiet"}, {});
    EXPECT_EQ(unset.find("slowest"), std::string::npos) << unset;
}

TEST(SlowestCases, AValueThatIsNotAPositiveNumberIsAnError) {
    // Covers zero, text that is not a number, and a negative number.
    for (const char* value : {"0", "x", "-1"}) {
        // Status 101 with nothing on standard output shows that the value is rejected before the
        // selected case is reported.
        const std::string out = fixture_stdout({"--exact", "passing::quiet"}, {{"GOLDEN_SLOWEST", value}}, 101);
        EXPECT_EQ(out, "") << value;
    }
}

}  // namespace
}  // namespace golden
