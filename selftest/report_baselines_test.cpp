// Approval baselines: the fixture executable run end to end once per report
// format and path, its exit status, standard output and standard error
// compared with selftest/baselines/<scenario>.approved.txt. Only volatile
// tokens are masked (times, thread ids, line numbers, bench figures). On a
// difference the actual text is written next to the baseline as
// <scenario>.unapproved.txt; GOLDEN_APPROVE=1 rewrites the baselines. The
// variable counts as the suite counts it (set and not "0"), and an approving
// run reports the tests as skipped: nothing was compared.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "runner/base/environment.hpp"
#include "selftest/report_parsers.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/golden_compare.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden_build_paths.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using suite::Command;
using suite::EnvironmentEntry;

struct Scenario {
    std::string name;
    std::vector<std::string> args;
    std::vector<EnvironmentEntry> env;
    std::string program = "golden_fixture";
};

// Shown in test names and messages instead of the record's raw bytes.
void PrintTo(const Scenario& scenario, std::ostream* out) { *out << scenario.name; }

const std::vector<EnvironmentEntry> kUnstable = {{"TEST_UNSTABLE_OK", "1"}};

std::vector<EnvironmentEntry> with(std::vector<EnvironmentEntry> base, std::vector<EnvironmentEntry> more) {
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

const Scenario kScenarios[] = {
    {"pretty_serial", {"--test-threads", "1"}, {}},
    {"pretty_show_output", {"--test-threads", "1", "--show-output", "passing"}, {}},
    {"pretty_report_time", {"-Zunstable-options", "--report-time", "--test-threads=1", "passing", "kinds"}, kUnstable},
    {"pretty_ensure_time", {"-Zunstable-options", "--ensure-time", "--test-threads=1", "passing::sleeps"},
     with(kUnstable, {{"TEST_TIME_UNIT", "1,5"}})},
    {"pretty_include_ignored", {"--include-ignored", "--test-threads", "1", "ignored"}, {}},
    {"pretty_bench", {"--bench", "--test-threads", "1"}, {}},
    {"pretty_fail_fast", {"-Z", "unstable-options", "--fail-fast", "--test-threads", "1", "failing"}, kUnstable},
    {"pretty_filtered_none", {"--test-threads", "1", "no_such_case"}, {}},
    {"terse_serial", {"-q", "--test-threads", "1"}, {}},
    {"terse_hundred", {"--format", "terse", "--test-threads", "1"}, {{"FIXTURE_TABLE", "hundred"}}},
    {"terse_single_ignored", {"-q", "--exact", "ignored::with_reason"}, {}},
    {"json_serial", {"-Z", "unstable-options", "--format", "json", "--test-threads", "1"}, kUnstable},
    {"json_bench", {"-Z", "unstable-options", "--format", "json", "--bench", "bench"}, kUnstable},
    {"junit_serial", {"-Z", "unstable-options", "--format", "junit", "--test-threads", "1"}, kUnstable},
    {"list_pretty", {"--list"}, {}},
    {"list_terse", {"--list", "-q"}, {}},
    {"list_json", {"--list", "-Z", "unstable-options", "--format", "json"}, kUnstable},
    {"list_junit", {"--list", "-Z", "unstable-options", "--format", "junit"}, kUnstable},
    {"list_ignored_only", {"--list", "--ignored"}, {}},
    {"fatal_failure", {"--test-threads", "1"}, {{"FIXTURE_TABLE", "fatal"}}},
    {"no_capture", {"--no-capture", "--test-threads", "1", "failing::silent"}, {}},
    {"bad_option", {"--frobnicate"}, {}},
    {"golden_list", {"--list"}, {}, "golden_vesk"},
    {"golden_list_json", {"--list", "-Zunstable-options", "--format=json"}, kUnstable, "golden_vesk"},
};

// Replaces every match of `pattern` by `replacement` (with $1-style groups).
std::string mask(const std::string& text, const std::string& pattern, const std::string& replacement) {
    return std::regex_replace(text, std::regex(pattern), replacement);
}

std::string mask_volatile(std::string text) {
    text = mask(text, R"re(finished in \d+\.\d\ds)re", "finished in #.##s");
    text = mask(text, R"re(<\d+\.\d{3}s>)re", "<#.###s>");
    text = mask(text, R"re(' \(\d+\) panicked at ([^:\n]+):\d+:\d+:)re", "' (TID) panicked at $1:L:C:");
    text = mask(text, R"re(\.cpp:\d+:\d+)re", ".cpp:L:C");
    text = mask(text, R"re("(start_line|end_line)": \d+)re", "\"$1\": L");
    text = mask(text, R"re("exec_time": [0-9.]+)re", "\"exec_time\": #");
    text = mask(text, R"re("(median|deviation)": [0-9.]+)re", "\"$1\": #");
    text = mask(text, R"re("mib_per_second": \d+)re", "\"mib_per_second\": #");
    text = mask(text, R"re(time="[0-9.]+")re", "time=\"#\"");
    text = mask(text, R"re( *[0-9,]+\.\d\d ns/iter \(\+/- [0-9,]+\.\d\d\)( = \d+ MB/s)?)re", " # ns/iter (+/- #)$1");
    text = mask(text, R"re( = \d+ MB/s)re", " = # MB/s");
    text = mask(text, R"re(fatal signal \d+ \([^)]*\))re", "fatal signal N (NAME)");
    return text;
}

using suite::testing::read_text;

void write_file(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// A child ended by a signal is described in the same words on Windows when it
// ended abnormally (abort's exit code 3, or a crash's NTSTATUS code), so one
// set of baselines serves both platforms.
std::string describe_status(const suite::CommandOutput& output) {
    if (selftest::ended_abnormally(output.status)) return "killed by a signal";
    return "exit " + std::to_string(suite::exit_code_of(output));
}

class ReportBaselines : public ::testing::TestWithParam<Scenario> {};

TEST_P(ReportBaselines, MatchesTheApprovedOutput) {
    const Scenario& scenario = GetParam();
    Command command;
    command.program = std::string(GOLDEN_BINARY_DIR) + "/" + scenario.program + GOLDEN_EXECUTABLE_SUFFIX;
    command.args = scenario.args;
    // A fixed environment for the parts of it that shape a report.
    command.env = {{"TEST_BACKTRACE", "0"}, {"TEST_NOCAPTURE", "0"}, {"TERM", "dumb"}, {"TEST_THREADS", "1"}};
    command.env.insert(command.env.end(), scenario.env.begin(), scenario.env.end());

    auto ran = suite::run_captured(command);
    ASSERT_TRUE(ran.ok()) << describe(ran.error());
    const suite::CommandOutput& output = ran.value();
    // The machine-readable formats must stay valid for the programs that read them.
    std::string raw_stdout(suite::bytes_text(output.stdout_bytes));
    if (scenario.name.find("json") != std::string::npos) {
        EXPECT_TRUE(fixture::is_json_event_stream(raw_stdout));
    }
    if (scenario.name.starts_with("junit")) {
        EXPECT_TRUE(fixture::is_well_formed_xml(raw_stdout));
    }

    std::string actual = "status: " + describe_status(output) + "\n--- stdout ---\n" +
                         mask_volatile(std::string(suite::bytes_text(output.stdout_bytes))) + "\n--- stderr ---\n" +
                         mask_volatile(std::string(suite::bytes_text(output.stderr_bytes)));

    fs::path baselines = fs::path(GOLDEN_SOURCE_DIR) / "selftest" / "baselines";
    fs::path approved = baselines / (scenario.name + ".approved.txt");
    fs::path unapproved = baselines / (scenario.name + ".unapproved.txt");
    if (suite::toolkit_settings().approve) {
        write_file(approved, actual);
        fs::remove(unapproved);
        GTEST_SKIP() << "GOLDEN_APPROVE: wrote " << approved << "; review it, then run without GOLDEN_APPROVE";
    }
    ASSERT_TRUE(fs::exists(approved)) << "no baseline " << approved << "; run with GOLDEN_APPROVE=1 to create it";
    std::string expected = read_text(approved);
    if (actual == expected) {
        fs::remove(unapproved);
        return;
    }
    write_file(unapproved, actual);
    ADD_FAILURE() << "output differs from " << approved << "\nactual output written to " << unapproved
                  << "\ncompare them; if the new output is right, approve it with GOLDEN_APPROVE=1";
    EXPECT_EQ(actual, expected);
}

// GOLDEN_APPROVE=0 is a comparing run, as in the suite: the baseline stays as
// it is and the comparison is what passes. (Run in a child, so that this
// process's own environment is left alone.)
TEST(ReportBaselineMode, ApproveSetToZeroComparesAndRewritesNothing) {
    const fs::path baseline = fs::path(GOLDEN_SOURCE_DIR) / "selftest" / "baselines" / "golden_list.approved.txt";
    const std::string before = read_text(baseline);
    const auto written = fs::last_write_time(baseline);
    Command command;
    command.program = std::string(GOLDEN_BINARY_DIR) + "/golden_selftest" + GOLDEN_EXECUTABLE_SUFFIX;
    command.args = {"--gtest_filter=Fixture/ReportBaselines.MatchesTheApprovedOutput/golden_list"};
    command.env = {{"GOLDEN_APPROVE", "0"}};
    auto ran = suite::run_captured(command);
    ASSERT_TRUE(ran.ok()) << describe(ran.error());
    const std::string out(suite::bytes_text(ran.value().stdout_bytes));
    EXPECT_EQ(suite::exit_code_of(ran.value()), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test."), std::string::npos) << out;
    EXPECT_EQ(out.find("SKIPPED"), std::string::npos) << out;
    EXPECT_EQ(read_text(baseline), before);
    EXPECT_EQ(fs::last_write_time(baseline), written) << "the baseline was written";
}

INSTANTIATE_TEST_SUITE_P(Fixture, ReportBaselines, ::testing::ValuesIn(kScenarios),
                         [](const ::testing::TestParamInfo<Scenario>& info) { return info.param.name; });

}  // namespace
}  // namespace golden
