// run_suite where the behaviour is POSIX's own: an interruption is answered
// as the signal to end by; end to end through the fixture executable, a stack
// overflow ends the run by SIGSEGV, a standard output whose reader has gone is
// an I/O error rather than SIGPIPE, and the colour conventions of the
// environment reach the report.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <csignal>

#include "runner/execution/run_suite.hpp"
#include "selftest/case_table_fixture.hpp"
#include "golden/child_process.hpp"
#include "golden_build_paths.hpp"

extern char** environ;

namespace golden {
namespace {

const std::string kFixture = std::string(GOLDEN_BINARY_DIR) + "/golden_fixture";

std::string out_text(const suite::CommandOutput& out) { return std::string(suite::bytes_text(out.stdout_bytes)); }
std::string err_text(const suite::CommandOutput& out) { return std::string(suite::bytes_text(out.stderr_bytes)); }

TEST(RunSuite, AStackOverflowStillShowsTheCaseOutputAndAReport) {
    auto ran = suite::run_captured(
        suite::Command{kFixture, {"--test-threads", "1"}, {{"TEST_BACKTRACE", "0"}, {"FIXTURE_TABLE", "overflow"}}});
    ASSERT_TRUE(ran.ok()) << describe(ran.error());
    const suite::CommandOutput& out = ran.value();
    EXPECT_FALSE(out.status.code.has_value());
    EXPECT_NE(out.status.signal, 0);
    EXPECT_EQ(out_text(out), "\nrunning 1 test\ntest fatal::overflows_the_stack ... output before the overflow\n");
    std::string errors = err_text(out);
    EXPECT_TRUE(errors.starts_with("\nthread 'fatal::overflows_the_stack' (")) << errors;
    EXPECT_NE(errors.find("fatal signal SIGSEGV"), std::string::npos) << errors;
}

// Runs the fixture with its standard output on a pipe whose reading end is
// already closed; answers (status, stderr).
std::pair<int, std::string> run_with_closed_stdout(const std::vector<std::string>& args) {
    int out_pipe[2], err_pipe[2];
    EXPECT_EQ(pipe2(out_pipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(err_pipe, O_CLOEXEC), 0);
    close(out_pipe[0]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
    std::vector<char*> argv{const_cast<char*>(kFixture.c_str())};
    for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, kFixture.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    EXPECT_EQ(spawned, 0);

    std::string errors;
    char buffer[4096];
    ssize_t got;
    while ((got = read(err_pipe[0], buffer, sizeof buffer)) > 0) errors.append(buffer, static_cast<std::size_t>(got));
    close(err_pipe[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return {status, errors};
}

TEST(RunSuite, AClosedStandardOutputIsAnIoErrorNotASignal) {
    for (const auto& args : {std::vector<std::string>{"passing"}, std::vector<std::string>{"--list"}}) {
        auto [status, errors] = run_with_closed_stdout(args);
        ASSERT_TRUE(WIFEXITED(status)) << "ended by a signal";
        EXPECT_EQ(WEXITSTATUS(status), 101);
        EXPECT_EQ(errors, "error: io error when listing tests: BrokenPipe (os error 32): \"Broken pipe\"\n");
    }
}

// Sent to the process, as a terminal or a job control would: case threads
// block the interruption signals, so it is the main thread that hears it.
FailureText interrupts_its_run() {
    kill(getpid(), SIGTERM);
    return std::nullopt;
}

TEST(RunSuite, AnInterruptedRunAnswersItsSignalAndLeavesTheProcessAlive) {
    CaseDescriptor interrupting = fixture::plain_case("interrupts_its_run");
    interrupting.case_fn = &interrupts_its_run;
    std::vector<CaseDescriptor> table = {interrupting, fixture::plain_case("never_started")};
    for (const char* threads : {"1", "2"}) {
        SuiteEnding ending =
            run_suite(std::vector<std::string>{"golden_fixture", "--format", "terse", "--test-threads", threads}, table);
        ASSERT_TRUE(std::holds_alternative<EndBySignal>(ending)) << threads;
        EXPECT_EQ(std::get<EndBySignal>(ending).signal, SIGTERM) << threads;
    }
    // The handlers are gone again: the signal's own disposition is back.
    struct sigaction now {};
    ASSERT_EQ(sigaction(SIGTERM, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
}

// With no --color, NO_COLOR and CLICOLOR_FORCE decide; without a usable
// terminal description nothing is coloured whatever they say.
TEST(RunSuite, ColourConventionsOfTheEnvironmentReachTheReport) {
    struct Row {
        std::vector<std::string> args;
        std::vector<suite::EnvironmentEntry> env;
        bool coloured;
    };
    const Row rows[] = {
        {{}, {{"TERM", "xterm"}}, false},
        {{}, {{"TERM", "xterm"}, {"CLICOLOR_FORCE", "1"}}, true},
        {{}, {{"TERM", "xterm"}, {"CLICOLOR_FORCE", "1"}, {"NO_COLOR", "1"}}, false},
        {{"--color", "always"}, {{"TERM", "xterm"}, {"NO_COLOR", "1"}}, true},
        {{"--color", "never"}, {{"TERM", "xterm"}, {"CLICOLOR_FORCE", "1"}}, false},
        {{}, {{"TERM", "no-such-terminal"}, {"CLICOLOR_FORCE", "1"}}, false},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = row.args;
        args.push_back("passing::quiet");
        std::vector<suite::EnvironmentEntry> env = row.env;
        env.push_back({"TEST_BACKTRACE", "0"});
        auto ran = suite::run_captured(suite::Command{kFixture, args, env});
        ASSERT_TRUE(ran.ok()) << describe(ran.error());
        const std::string text = out_text(ran.value());
        EXPECT_NE(text.find("test passing::quiet ... "), std::string::npos) << text;
        EXPECT_EQ(text.find('\x1b') != std::string::npos, row.coloured) << "row " << (&row - rows) << "\n" << text;
    }
}

}  // namespace
}  // namespace golden
