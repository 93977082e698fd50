// The --logfile log: one line per result for every outcome, creation and
// truncation of the file, and the errors of an unusable path.
#include <fstream>
#include <optional>
#include <sstream>

#include <gtest/gtest.h>

#include "runner/report/run_log.hpp"
#include "golden/sandbox_home.hpp"

namespace golden {
namespace {

using std::chrono::milliseconds;

class RunLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto created = suite::create_temporary_directory();
        ASSERT_TRUE(created) << describe(created.error());
        home_.emplace(std::move(created).value());
        directory_ = home_->path();
    }

    std::filesystem::path path(const char* name) const { return directory_ / name; }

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

CompletedCase finished(std::string name, Outcome outcome, std::optional<Nanoseconds> time = std::nullopt) {
    CompletedCase completed;
    completed.desc.descriptor.name = std::move(name);
    completed.outcome = std::move(outcome);
    completed.exec_time = time;
    completed.output = "captured output never reaches the log\n";
    return completed;
}

TEST_F(RunLogTest, OneLinePerResultForEveryOutcome) {
    BenchSummary bench;
    bench.median = 1234567.89;
    bench.min = 1;
    bench.max = 13.3;
    bench.mb_per_second = 7;
    auto ignored_with_reason = finished("golden_later", Outcome::ignored());
    ignored_with_reason.desc.descriptor.ignore_message = "needs network";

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
    ASSERT_TRUE(log.value().log_result(finished("golden_setup", Outcome::ok())).ok());
    EXPECT_EQ(contents(path("log.txt")), "ok golden_setup\n");
}

TEST_F(RunLogTest, CreatingEmptiesAnExistingFile) {
    std::ofstream(path("log.txt")) << "old contents of a previous run\n";
    {
        auto log = RunLog::create(path("log.txt"));
        ASSERT_TRUE(log);
    }
    EXPECT_TRUE(std::filesystem::exists(path("log.txt")));
    EXPECT_EQ(contents(path("log.txt")), "");
}

TEST_F(RunLogTest, UnusablePathsAreErrors) {
    auto missing = RunLog::create(path("no-such-dir/log.txt"));
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().kind, IoErrorKind::NotFound);
    EXPECT_FALSE(std::filesystem::exists(path("no-such-dir")));

    auto directory = RunLog::create(directory_);
    ASSERT_FALSE(directory);
    EXPECT_TRUE(directory.error().os_code.has_value());
}

TEST_F(RunLogTest, MovingKeepsOneOwnerOfTheFile) {
    auto created = RunLog::create(path("log.txt"));
    ASSERT_TRUE(created);
    RunLog first = std::move(created.value());
    RunLog second = std::move(first);
    ASSERT_TRUE(second.log_result(finished("a", Outcome::ok())).ok());
    auto other = RunLog::create(path("other.txt"));
    ASSERT_TRUE(other);
    second = std::move(other.value());
    ASSERT_TRUE(second.log_result(finished("b", Outcome::ok())).ok());
    EXPECT_EQ(contents(path("log.txt")), "ok a\n");
    EXPECT_EQ(contents(path("other.txt")), "ok b\n");
}

}  // namespace
}  // namespace golden
