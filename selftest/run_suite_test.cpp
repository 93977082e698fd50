// run_suite in this process, for the endings it answers, and end to end
// through the fixture executable: exit statuses, the error reports of the
// runner's own failures, and the log file. A stack
// overflow and a closed standard output are in selftest/posix/run_suite_test.cpp.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "runner/capture/output_capture.hpp"
#include "runner/execution/run_suite.hpp"
#include "selftest/case_table_fixture.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"
#include "golden_build_paths.hpp"

namespace golden {
namespace {

namespace fs = std::filesystem;
using suite::Command;

const std::string kFixture = std::string(GOLDEN_BINARY_DIR) + "/golden_fixture" + GOLDEN_EXECUTABLE_SUFFIX;

// The default TEST_BACKTRACE goes in front of the caller's entries, so a test that passes its own
// value has it later in the list and relies on that one taking effect. The default keeps
// backtraces out of the other tests' output.
suite::CommandOutput run_fixture(std::vector<std::string> args, std::vector<suite::EnvironmentEntry> env = {}) {
    env.insert(env.begin(), {"TEST_BACKTRACE", "0"});
    auto ran = suite::run_captured(Command{kFixture, std::move(args), std::move(env)});
    // ASSERT_TRUE can't be used in a function that returns a value, so a failed start is recorded
    // here and the caller goes on with an empty CommandOutput.
    EXPECT_TRUE(ran.ok());
    return ran.ok() ? std::move(ran).value() : suite::CommandOutput{};
}

std::string out_text(const suite::CommandOutput& out) { return std::string(suite::bytes_text(out.stdout_bytes)); }
std::string err_text(const suite::CommandOutput& out) { return std::string(suite::bytes_text(out.stderr_bytes)); }

using suite::testing::read_text;

// A returned text marks the case as failed; an empty FailureText, as in the other case functions
// here, means it passed.
FailureText fails_in_process() { return std::string("fails on purpose"); }

// run_suite answers how the process is to end instead of ending it, so the
// test process survives every one of these.
TEST(RunSuite, AnswersTheEndingInsteadOfEndingTheProcess) {
    CaseDescriptor dynamic = fixture::plain_case("dynamic");
    // The function itself would pass, so status 101 in the last row can come only from the table
    // being refused. That row asks for a listing, which shows that the refusal doesn't wait for a
    // run.
    dynamic.case_fn = DynamicCaseFn([] { return FailureText{}; });
    CaseDescriptor failing = fixture::plain_case("fails_in_process");
    failing.case_fn = &fails_in_process;
    struct Row {
        const char* title;
        std::vector<std::string> args;  // after the program name
        std::vector<CaseDescriptor> table;
        int status;
    };
    // Status 101 covers a failed case as well as errors of the runner itself. The first row
    // filters for a name that matches nothing and still ends with 0, so an empty listing is no
    // error.
    const Row rows[] = {
        {"a listing", {"--list", "--format", "terse", "--exact", "no_such_case"}, fixture::golden_table(), 0},
        {"a run that passes", {"--format", "terse", "--test-threads", "2"}, {fixture::plain_case("passes")}, 0},
        {"a failing case", {"--format", "terse", "--test-threads", "1"}, {failing}, 101},
        {"a command-line error", {"--no-such-option"}, fixture::golden_table(), 101},
        {"a case that is not fixed", {"--list"}, {dynamic}, 101},
    };
    for (const Row& row : rows) {
        // run_suite expects the program name first, as in argv, so it is put in front of each
        // row's arguments.
        std::vector<std::string> args{"golden_fixture"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        SuiteEnding ending = run_suite(args, row.table);
        // Stops the test if the ending is of another kind. std::get would throw on it, and
        // carry_out is called here only for an ending that hands its status back.
        ASSERT_TRUE(std::holds_alternative<ExitWithStatus>(ending)) << row.title;
        EXPECT_EQ(std::get<ExitWithStatus>(ending).status, row.status) << row.title;
        EXPECT_EQ(carry_out(ending), row.status) << row.title;
    }
}

// Prints on both streams, from two threads. The join keeps the helper within the life of the case,
// so its output and its thread-local data are finished before the case returns.
FailureText prints_from_itself_and_a_helper() {
    print_stdout("from the case\n");
    auto helper = start_routed_thread([] { print_stderr("from a helper thread\n"); });
    helper.join();
    return std::nullopt;
}

// Every case thread names itself and routes its output, and so do the
// threads it starts; all of that is let go of as the threads end. Many short
// threads at once are where a thread-local destructor running after its
// storage was freed corrupted the heap (seen with emulated thread-local
// storage, where such a run hung or crashed).
TEST(RunSuite, ManyShortCaseThreadsEndCleanly) {
    std::vector<CaseDescriptor> table;
    // Each of the 200 cases starts one helper, so a single run creates 200 helper threads beside
    // the threads of the cases. Starting at 1000 gives all names four digits, case_1000 to
    // case_1199.
    for (int i = 0; i < 200; ++i) {
        CaseDescriptor desc = fixture::plain_case("case_" + std::to_string(1000 + i));
        desc.case_fn = &prints_from_itself_and_a_helper;
        table.push_back(std::move(desc));
    }
    for (const char* threads : {"4", "16"}) {
        std::vector<std::string> args{"golden_fixture", "--format", "terse", "--test-threads", threads};
        // Status 0 is the only value checked, since the trouble looked for here would show as a
        // crash or a hang of this test program.
        EXPECT_EQ(carry_out(run_suite(args, table)), 0) << threads << " threads";
    }
}

TEST(RunSuite, ExitStatusFollowsTheOutcome) {
    EXPECT_EQ(suite::exit_code_of(run_fixture({"passing"})), 0);
    EXPECT_EQ(suite::exit_code_of(run_fixture({"failing::silent"})), 101);
    EXPECT_EQ(suite::exit_code_of(run_fixture({"--help"})), 0);
}

struct RunnerFailureCase {
    std::vector<std::string> args;
    std::vector<suite::EnvironmentEntry> env;
    std::string message;
};

TEST(RunSuite, RunnerFailuresEndWithTheReportOnThreadMainAndStatus101) {
    // Each row is a setting that is refused before a case runs. In the third, the warning limit of
    // 200 lies above the critical limit of 100. Two rows also need the unstable options switched
    // on, by flag and by variable.
    const RunnerFailureCase cases[] = {
        {{"passing"}, {{"TEST_THREADS", "0"}}, "TEST_THREADS is `0`, should be a positive integer."},
        {{"passing"}, {{"TEST_THREADS", "-1"}}, "TEST_THREADS is `-1`, should be a positive integer."},
        {{"-Zunstable-options", "--report-time", "passing"},
         {{"TEST_UNSTABLE_OK", "1"}, {"TEST_TIME_UNIT", "200,100"}},
         "Test execution warn time should be less or equal to the critical time"},
        {{"-Zunstable-options", "passing"},
         {{"TEST_UNSTABLE_OK", "1"}, {"TEST_SHUFFLE_SEED", "x"}},
         "TEST_SHUFFLE_SEED is `x`, should be a number."},
    };
    for (const auto& c : cases) {
        auto out = run_fixture(c.args, c.env);
        EXPECT_EQ(suite::exit_code_of(out), 101) << c.message;
        // Nothing may reach standard output, so the failure has to come before the first line of
        // the normal report.
        EXPECT_EQ(out_text(out), "") << c.message;
        std::string errors = err_text(out);
        // The report is checked in pieces around the parts that can change: what stands in the
        // parentheses and the source position. The message must be a whole line after the
        // position.
        EXPECT_TRUE(errors.starts_with("\nthread 'main' (")) << errors;
        EXPECT_NE(errors.find(") panicked at runner/"), std::string::npos) << errors;
        EXPECT_NE(errors.find(":\n" + c.message + "\n"), std::string::npos) << errors;
    }
}

// The search goes on one character after each hit, so overlapping matches count separately: "aa"
// is found twice in "aaa".
std::size_t occurrences(const std::string& text, const std::string& needle) {
    std::size_t count = 0;
    for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++count;
    return count;
}

TEST(RunSuite, OnlyTheFirstFailureReportOfTheProcessCarriesTheHint) {
    // Four cases that write a report, running at the same time.
    auto out = run_fixture({"--test-threads", "4", "failing::silent", "failing::with", "should_panic::text_differs"});
    std::string text = out_text(out);
    // Checks first that four reports were written. Only then does a single hint below show that
    // the other three left it out.
    EXPECT_EQ(occurrences(text, "panicked at"), 4u) << text;
    EXPECT_EQ(occurrences(text, "note: run with `TEST_BACKTRACE=1` environment variable to display a backtrace\n"),
              1u)
        << text;
}

TEST(RunSuite, BacktraceModeComesFromTheEnvironment) {
    struct Mode {
        std::string value;
        bool backtrace;
    };
    // A value that is not valid UTF-8 turns backtraces on like any other.
    for (const Mode& mode :
         {Mode{"0", false}, Mode{"1", true}, Mode{"full", true}, Mode{"yes", true}, Mode{"\xff", true}}) {
        // This entry follows the "0" that run_fixture puts in front. Of the values tried only "0"
        // turns the backtrace off, and the hint is expected exactly when there is no backtrace.
        auto out = run_fixture({"failing::silent"}, {{"TEST_BACKTRACE", mode.value}});
        std::string text = out_text(out);
        EXPECT_EQ(text.find("stack backtrace:") != std::string::npos, mode.backtrace) << mode.value << text;
        EXPECT_EQ(text.find("note: run with `TEST_BACKTRACE=1`") != std::string::npos, !mode.backtrace)
            << mode.value << text;
    }
}

TEST(RunSuite, TestThreadsOptionWinsOverTheVariable) {
    // TEST_THREADS=0 ends the program with 101 in the failure table above, so status 0 here shows
    // that the bad value does no harm once the option is given.
    auto out = run_fixture({"--test-threads", "2", "passing"}, {{"TEST_THREADS", "0"}});
    EXPECT_EQ(suite::exit_code_of(out), 0) << err_text(out);
}

TEST(RunSuite, LogFileHoldsOneLinePerResultInCompletionOrder) {
    suite::SandboxHome dir = suite::create_temporary_directory().value();
    fs::path log = dir.path() / "run.log";
    // One thread makes completion order predictable, so the log can be compared as text. With
    // --include-ignored the ignored cases really run, which is why their lines begin with "ok" and
    // not "ignored".
    auto out = run_fixture({"--logfile", log.string(), "--test-threads", "1", "--include-ignored", "passing::quiet",
                            "ignored", "should_panic::does_not"});
    EXPECT_EQ(suite::exit_code_of(out), 101);
    // The warning is 34 characters long. Only that prefix is compared, because it has no line
    // break and other text may follow directly.
    EXPECT_EQ(err_text(out).substr(0, 34), "warning: `--logfile` is deprecated");
    std::string lines = read_text(log);
    const std::string passed = "ok ignored::with_reason\nok ignored::without_reason\nok passing::quiet\n";
    EXPECT_EQ(lines.substr(0, passed.size()), passed);
    std::string last = lines.substr(passed.size());
    // The message includes a source line number, so only its fixed start and the case name at its
    // end are compared. The newline count proves that this long message still takes one line.
    EXPECT_TRUE(last.starts_with("failed: test did not panic as expected at selftest/fixture/fixture_cases.cpp:"))
        << last;
    EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
    EXPECT_TRUE(last.ends_with("should_panic::does_not\n")) << last;
}

TEST(RunSuite, LogFileInAMissingDirectoryEndsTheRunBeforeAnyOutput) {
    suite::SandboxHome dir = suite::create_temporary_directory().value();
    fs::path log = dir.path() / "missing" / "run.log";
    // A run and a listing must fail in the same way, with the same wording about listing tests, so
    // both modes share one expected text.
    for (const auto& mode : {std::vector<std::string>{"passing"}, std::vector<std::string>{"--list"}}) {
        std::vector<std::string> args = {"--logfile", log.string()};
        args.insert(args.end(), mode.begin(), mode.end());
        auto out = run_fixture(args);
        EXPECT_EQ(suite::exit_code_of(out), 101);
        EXPECT_EQ(out_text(out), "");
        // The error follows "deprecated" without a break because the warning doesn't end its line.
        // The system's part of the text comes from a helper, as it differs between platforms.
        EXPECT_EQ(err_text(out),
                  "warning: `--logfile` is deprecatederror: io error when listing tests: " +
                      describe(selftest::missing_directory_error()) + "\n");
    }
}

// The fixed error line does not name the file; in explain mode a line after
// it does, for a run and a listing alike.
TEST(RunSuite, ExplainModeNamesTheLogFileThatCouldNotBeCreated) {
    suite::SandboxHome dir = suite::create_temporary_directory().value();
    fs::path log = dir.path() / "missing" / "run.log";
    for (const auto& mode : {std::vector<std::string>{"passing"}, std::vector<std::string>{"--list"}}) {
        std::vector<std::string> args = {"--logfile", log.string()};
        args.insert(args.end(), mode.begin(), mode.end());
        // Only the variable differs from the test above. The earlier text must stay the same up to
        // its newline, with the explaining line added after it.
        auto out = run_fixture(args, {{"GOLDEN_EXPLAIN", "1"}});
        EXPECT_EQ(suite::exit_code_of(out), 101);
        EXPECT_EQ(out_text(out), "");
        EXPECT_EQ(err_text(out), "warning: `--logfile` is deprecatederror: io error when listing tests: " +
                                     describe(selftest::missing_directory_error()) + "\nGOLDEN_EXPLAIN: the log file " +
                                     log.string() + " (--logfile) could not be created\n");
    }
}

TEST(RunSuite, ListingWritesTheLogLinesWhateverTheFormat) {
    suite::SandboxHome dir = suite::create_temporary_directory().value();
    fs::path log = dir.path() / "list.log";
    auto out = run_fixture({"--list", "--format", "terse", "--logfile", log.string(), "passing"});
    EXPECT_EQ(suite::exit_code_of(out), 0);
    // The log has its own line form, "test" and the name, which the terse format doesn't change.
    // Nothing runs in a listing, so no outcome appears.
    EXPECT_EQ(read_text(log), "test passing::prints\ntest passing::quiet\ntest passing::sleeps\n");
}

}  // namespace
}  // namespace golden
