// The --logfile log: one line per result for every outcome, creation and
// truncation of the file, the errors of an unusable path, and the log as a
// listener beside the formatter.
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "selftest/case_table_fixture.hpp"
#include "runner/report/report_fan_out.hpp"
#include "runner/report/run_log.hpp"
#include "golden/sandbox_home.hpp"

namespace golden {
namespace {

using std::chrono::milliseconds;

// GoogleTest builds a new fixture object for each test, so each one works in its own temporary
// directory and no log file is shared between tests.
class RunLogTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so the bodies can use directory_
    // without checking that the directory was created.
    void SetUp() override {
        auto created = suite::create_temporary_directory();
        ASSERT_TRUE(created) << describe(created.error());
        home_.emplace(std::move(created).value());
        directory_ = home_->path();
    }

    std::filesystem::path path(const char* name) const { return directory_ / name; }

    // A file that can't be opened reads as an empty string, just like an empty one, so a test that
    // cares about the difference checks exists() too. Binary mode leaves line endings as they were
    // written.
    static std::string contents(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Removed with everything in it when the test ends.
    std::optional<suite::SandboxHome> home_;
    std::filesystem::path directory_;
};

// Builds a result without running a case. With no time given, the expected line has no time part.
// The output is filled in so that a log that copied it would fail the exact comparisons.
CompletedCase finished(std::string name, Outcome outcome, std::optional<Nanoseconds> time = std::nullopt) {
    CompletedCase completed;
    CaseDescriptor desc;
    desc.name = std::move(name);
    completed.desc = fixture::marked(std::move(desc));
    completed.outcome = std::move(outcome);
    completed.exec_time = time;
    completed.output = "captured output never reaches the log\n";
    return completed;
}

TEST_F(RunLogTest, OneLinePerResultForEveryOutcome) {
    BenchSummary bench;
    bench.median = 1234567.89;
    bench.min = 1;
    // The expected line shows the spread as max less min: 13.3 - 1 gives "+/- 12.30". The median
    // comes first, with commas between thousands.
    bench.max = 13.3;
    bench.mb_per_second = 7;
    auto ignored_with_reason = finished("golden_later", Outcome::ignored());
    // The message is what turns "ignored golden_later" into "ignored: needs network golden_later";
    // the row without one keeps the short form.
    fixture::change_descriptor(ignored_with_reason.desc,
                               [](CaseDescriptor& desc) { desc.ignore_message = "needs network"; });

    // golden_setup appears twice to show the same outcome without and with a time. Times are given
    // in milliseconds and logged as seconds with three decimals, so 153 becomes <0.153s> and 2
    // becomes <0.002s>.
    const CompletedCase results[] = {
        finished("golden_setup", Outcome::ok()),
        finished("golden_setup", Outcome::ok(), milliseconds(153)),
        finished("golden_list", Outcome::failed()),
        finished("golden_stop", Outcome::failed_with("test did not panic as expected"), milliseconds(2)),
        finished("golden_plain_ignore", Outcome::ignored()),
        ignored_with_reason,
        finished("bench_x", Outcome::measured(bench)),
        finished("golden_slow", Outcome::time_limit_failed(), milliseconds(1500)),
    };
    {
        // The inner block destroys the log before the file is read, so this test checks only the
        // text of the lines, not when they arrive.
        auto log = RunLog::create(path("log.txt"));
        ASSERT_TRUE(log) << describe(log.error());
        for (const auto& completed : results) ASSERT_TRUE(log.value().log_result(completed).ok());
    }
    EXPECT_EQ(contents(path("log.txt")),
              "ok golden_setup\n"
              "ok golden_setup <0.153s>\n"
              "failed golden_list\n"
              "failed: test did not panic as expected golden_stop <0.002s>\n"
              "ignored golden_plain_ignore\n"
              "ignored: needs network golden_later\n"
              "  1,234,567.89 ns/iter (+/- 12.30) = 7 MB/s bench_x\n"
              "failed (time limit exceeded) golden_slow <1.500s>\n");
}

TEST_F(RunLogTest, LinesReachTheFileAsTheyAreLogged) {
    auto log = RunLog::create(path("log.txt"));
    ASSERT_TRUE(log);
    // The log is still open when the file is read back, so the line must have been written through
    // by log_result and not held until the log is destroyed.
    ASSERT_TRUE(log.value().log_result(finished("golden_setup", Outcome::ok())).ok());
    EXPECT_EQ(contents(path("log.txt")), "ok golden_setup\n");
}

TEST_F(RunLogTest, CreatingEmptiesAnExistingFile) {
    // The unnamed stream is destroyed at the end of this statement, which writes out and closes
    // the old text before RunLog::create opens the same path.
    std::ofstream(path("log.txt")) << "old contents of a previous run\n";
    {
        auto log = RunLog::create(path("log.txt"));
        ASSERT_TRUE(log);
    }
    // Tells an emptied file from a removed one, since contents() returns an empty string for both.
    EXPECT_TRUE(std::filesystem::exists(path("log.txt")));
    EXPECT_EQ(contents(path("log.txt")), "");
}

TEST_F(RunLogTest, UnusablePathsAreErrors) {
    auto missing = RunLog::create(path("no-such-dir/log.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
    // A failed create must leave nothing behind: the missing parent directory is not made along
    // the way.
    EXPECT_FALSE(std::filesystem::exists(path("no-such-dir")));

    // A directory exists but can't be opened as a log. Platforms report this with different codes,
    // so only the presence of a system code is checked.
    auto directory = RunLog::create(directory_);
    ASSERT_FALSE(directory);
    EXPECT_TRUE(directory.error().os_code.has_value());
}

TEST_F(RunLogTest, MovingKeepsOneOwnerOfTheFile) {
    auto created = RunLog::create(path("log.txt"));
    ASSERT_TRUE(created);
    RunLog first = std::move(created.value());
    // Two moves in a row, then a write through the last owner: the open file has to travel with
    // the object for the line to arrive.
    RunLog second = std::move(first);
    ASSERT_TRUE(second.log_result(finished("a", Outcome::ok())).ok());
    auto other = RunLog::create(path("other.txt"));
    ASSERT_TRUE(other);
    // Move assignment onto a log that already owns log.txt. From here on lines must go to
    // other.txt alone, so "b" may not turn up in the first file.
    second = std::move(other.value());
    ASSERT_TRUE(second.log_result(finished("b", Outcome::ok())).ok());
    EXPECT_EQ(contents(path("log.txt")), "ok a\n");
    EXPECT_EQ(contents(path("other.txt")), "ok b\n");
}

// Notes, for every event it hears, what the log file held at that moment.
class LogWatchingFormatter final : public ReportFormatter {
public:
    explicit LogWatchingFormatter(std::filesystem::path log) : log_(std::move(log)) {}

    IoStatus begin_listing() override { return heard("begin_listing"); }
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view) override {
        return heard("listed " + desc.name);
    }
    IoStatus end_listing(const ListingCounts&) override { return heard("end_listing"); }
    IoStatus report_run_start(std::size_t, std::optional<std::uint64_t>) override { return heard("run_start"); }
    IoStatus report_case_start(const MarkedDescriptor& desc) override { return heard("start " + desc.name()); }
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override { return heard("timeout " + desc.name()); }
    IoStatus report_case_result(const CompletedCase& completed) override {
        return heard("result " + completed.desc.name());
    }
    // The answer is true when no case failed. The test reads it back through the combined report
    // to see that it is passed on.
    IoResult<bool> report_run_end(const RunSummary& summary) override {
        (void)heard("run_end");
        return summary.failed == 0;
    }

    std::vector<std::string> events;

private:
    // Opens the file anew for each event, so it sees only what has really reached the file. A log
    // that doesn't exist leaves nothing after the bar, and the event still counts as a success.
    IoStatus heard(const std::string& event) {
        std::ifstream in(log_, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        events.push_back(event + " | " + text.str());
        return {};
    }

    std::filesystem::path log_;
};

TEST_F(RunLogTest, ResultsAreLoggedBeforeTheFormatterHearsThemListedCasesAfter) {
    const auto log = path("log.txt");
    LogWatchingFormatter formatter(log);
    // The report must forward to this very object, because the events are read from it at the end.
    auto report = report_with_log(formatter, log);
    ASSERT_TRUE(report.ok()) << describe(report.error());

    CaseDescriptor listed;
    listed.name = "golden_setup";
    ASSERT_TRUE(report.value().begin_listing().ok());
    ASSERT_TRUE(report.value().report_listed_case(listed, "test").ok());
    ASSERT_TRUE(report.value().end_listing(ListingCounts{1, 0, 0}).ok());
    ASSERT_TRUE(report.value().report_run_start(1, std::nullopt).ok());
    ASSERT_TRUE(report.value().report_case_result(finished("golden_deliver", Outcome::ok())).ok());
    auto verdict = report.value().report_run_end(RunSummary{});
    ASSERT_TRUE(verdict.ok());
    EXPECT_TRUE(verdict.value()) << "the formatter's answer";

    // Each entry pairs an event with the log at that moment. "listed" still sees an empty log,
    // while "result" already sees its own line. Comparing the whole vector also catches extra,
    // missing or reordered events.
    const std::vector<std::string> expected = {
        "begin_listing | ",
        "listed golden_setup | ",
        "end_listing | test golden_setup\n",
        "run_start | test golden_setup\n",
        "result golden_deliver | test golden_setup\nok golden_deliver\n",
        "run_end | test golden_setup\nok golden_deliver\n",
    };
    EXPECT_EQ(formatter.events, expected);
}

TEST_F(RunLogTest, WithoutALogFileTheFormatterHearsEverythingAlone) {
    // The formatter watches a path that is not passed to report_with_log, so the text after the
    // bar stays empty and the file must not appear.
    LogWatchingFormatter formatter(path("never-written.txt"));
    auto report = report_with_log(formatter, std::nullopt);
    ASSERT_TRUE(report.ok());
    ASSERT_TRUE(report.value().report_case_result(finished("golden_deliver", Outcome::ok())).ok());
    EXPECT_EQ(formatter.events, std::vector<std::string>{"result golden_deliver | "});
    EXPECT_FALSE(std::filesystem::exists(path("never-written.txt")));
}

TEST_F(RunLogTest, AnUnusableLogPathIsAnErrorBeforeAnythingIsReported) {
    LogWatchingFormatter formatter(path("unused"));
    // The error has to come from building the report, before a single event is sent; a formatter
    // that had heard something would already have produced output.
    auto report = report_with_log(formatter, path("no-such-dir/log.txt"));
    ASSERT_FALSE(report.ok());
    EXPECT_EQ(report.error().kind, IoErrorKind::NotFound);
    EXPECT_TRUE(formatter.events.empty());
}

}  // namespace
}  // namespace golden
