// run_captured on POSIX: tools ended by signals, every child waited for,
// start failures as errors with the real errno, no pipe of one child held by
// another, descendants that leave the tool's process group. (On every
// system: run_captured_test.cpp; time limits, the grace period and
// cancellation: tool_time_limits_test.cpp.)
#include "golden/child_process.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <cstdio>
#include <functional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "golden/platform/launched_processes.hpp"
#include "golden/platform/process_descendants.hpp"

#include "selftest/posix/process_state.hpp"
#include "selftest/support/hostile_tools.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"

namespace golden::suite {
namespace {

Command bash(std::string script, std::vector<EnvironmentEntry> env = {}) {
    return Command{"bash", {"-c", std::move(script)}, std::move(env)};
}

CommandOutput run_ok(const Command& command) {
    auto result = run_captured(command);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : describe(result.error()));
    return result.ok() ? std::move(result).value() : CommandOutput{};
}

std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.text()); }

// True when every child of this process has been waited for.
bool no_child_left() { return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD; }

TEST(RunCaptured, ExitCodesAndSignals) {
    // Ended by a signal: no exit code.
    EXPECT_EQ(exit_code_of(run_ok(bash("kill -KILL $$"))), -1);
    EXPECT_EQ(exit_code_of(run_ok(bash("kill -TERM $$"))), -1);
    // A shell exit code passes through unchanged.
    EXPECT_EQ(exit_code_of(run_ok(bash("exit 255"))), 255);
}

TEST(RunCaptured, ChildStartsInTheSuitesWorkingDirectory) {
    CommandOutput out = run_ok(bash("pwd -P"));
    EXPECT_EQ(text_of(out.stdout_bytes), std::filesystem::canonical(std::filesystem::current_path()).string() + "\n");
}

struct StartFailure {
    std::string program;
    int expected_errno;
};

TEST(RunCaptured, FailureToStartIsAnErrorWithTheRealErrno) {
    SandboxHome dir = check_ok(create_temporary_directory());
    std::filesystem::path not_executable = dir.path() / "plain.txt";
    testing::write_script(dir.path(), "plain.txt", "exit 0");
    std::filesystem::permissions(not_executable, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);

    const StartFailure failures[] = {
        {"/nonexistent/dir/vesk", ENOENT},
        {"golden-no-such-program-on-path", ENOENT},
        {"", ENOENT},
        {not_executable.string(), EACCES},
        {dir.path().string(), EACCES},
    };
    for (const StartFailure& failure : failures) {
        auto result = run_captured(Command{failure.program, {"arg"}, {}});
        ASSERT_FALSE(result.ok()) << "program '" << failure.program << "'";
        EXPECT_EQ(result.error().os_code, failure.expected_errno) << "program '" << failure.program << "'";
        EXPECT_EQ(describe(result.error()), describe(IoError::from_errno(failure.expected_errno)));
        EXPECT_TRUE(no_child_left()) << "the child that failed to start was not waited for";
    }
}

TEST(RunCaptured, EveryChildIsWaitedFor) {
    (void)run_ok(bash("exit 3"));
    (void)run_ok(bash("kill -KILL $$"));
    EXPECT_TRUE(no_child_left());
}

// The descriptors a child holds, as it lists them itself.
std::string child_descriptors() {
    CommandOutput out = run_ok(Command{"ls", {"/proc/self/fd"}, {}});
    return text_of(out.stdout_bytes);
}

TEST(RunCaptured, ChildrenStartedTogetherHoldNoneOfEachOthersPipes) {
    std::string alone = child_descriptors();
    ASSERT_NE(alone, "");
    constexpr int kThreads = 6;
    constexpr int kRunsPerThread = 15;
    std::vector<std::vector<std::string>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&seen, t] {
            for (int i = 0; i < kRunsPerThread; ++i) seen[t].push_back(child_descriptors());
        });
    }
    for (std::thread& thread : threads) thread.join();
    for (const auto& runs : seen) {
        for (const std::string& descriptors : runs) EXPECT_EQ(descriptors, alone);
    }
}

using selftest::HostileTool;
using selftest::process_ends_within;
using selftest::reported_pids;

// What only POSIX has: processes that left the tool's process group, and a
// tool killed by a signal. The portable rows run against the fake tool in
// ToolTimeLimits.
TEST(RunCaptured, ToolsWhoseChildrenLeaveTheirProcessGroupEndWithThemAndSignalsAreSeen) {
    using namespace std::chrono_literals;
    const HostileTool tools[] = {
        // Out of the tool's process group while the tool still runs: its
        // descendants are found by their parents.
        {"has a child that escaped into a session of its own",
         bash("setsid sleep 600 & echo pid:$! >&2; exec sleep 600"), 500ms,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_FALSE(answer.ok());
             EXPECT_EQ(answer.error().kind, IoErrorKind::TimedOut);
             auto pids = reported_pids(answer.error().message);
             ASSERT_EQ(pids.size(), 1u) << answer.error().message;
             EXPECT_TRUE(process_ends_within(pids[0], 5s)) << "the escaped child was left running";
         }},
        {"has a child in a process group of its own through job control",
         bash("set -m; sleep 600 & echo pid:$! >&2; exec sleep 600"), 500ms,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_FALSE(answer.ok());
             EXPECT_EQ(answer.error().kind, IoErrorKind::TimedOut);
             auto pids = reported_pids(answer.error().message);
             ASSERT_EQ(pids.size(), 1u) << answer.error().message;
             EXPECT_TRUE(process_ends_within(pids[0], 5s)) << "the child in its own group was left running";
         }},
        {"killed by a signal after some output", bash("echo partial; kill -KILL $$"), 10s,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_TRUE(answer.ok()) << describe(answer.error());
             EXPECT_EQ(exit_code_of(answer.value()), -1);
             EXPECT_EQ(text_of(answer.value().stdout_bytes), "partial\n");
         }},
    };
    selftest::run_hostile_tools(tools);
}

// Whether the process still exists, a zombie included.
bool process_exists(pid_t pid) { return std::filesystem::exists("/proc/" + std::to_string(pid)); }

using selftest::is_zombie;

// With orphans adopted, as the suite adopts them: what a passing tool leaves
// running in the background is the tool's business and runs on; once it
// exits it is reaped, and reaping it never takes the exit status of a tool
// that runs meanwhile.
TEST(RunCaptured, AdoptedOrphansOfPassingToolsRunOnAndAreReapedWithoutTakingAToolsStatus) {
    using namespace std::chrono_literals;
    platform::adopt_orphaned_descendants();
    SandboxHome home = check_ok(create_temporary_directory());
    const std::vector<EnvironmentEntry> case_env = {{"HOME", home.path().string()}};
    const std::filesystem::path release = home.path() / "release";
    // Each leaves a child that waits for the release file, then exits.
    const std::string waits = "while [ ! -e '" + release.string() + "' ]; do sleep 0.05; done";
    const char* leaves[] = {"(%s) >/dev/null 2>&1 & echo $!", "setsid bash -c \"%s\" >/dev/null 2>&1 & echo $!"};
    std::vector<pid_t> left;
    for (const char* pattern : leaves) {
        char script[2048];
        std::snprintf(script, sizeof script, pattern, waits.c_str());
        CommandOutput out = run_ok(bash(script, case_env));
        EXPECT_EQ(exit_code_of(out), 0);
        left.push_back(static_cast<pid_t>(std::stol(text_of(out.stdout_bytes))));
    }
    std::this_thread::sleep_for(200ms);
    for (pid_t pid : left) EXPECT_TRUE(process_exists(pid) && !is_zombie(pid)) << pid << " was ended";

    // Orphans exit while tools exit with a status of their own, from several
    // threads at once.
    std::ofstream(release).put('\n');
    std::vector<std::thread> threads;
    std::atomic<int> wrong_statuses{0};
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&wrong_statuses, &case_env] {
            for (int run = 0; run < 10; ++run) {
                auto answer = run_captured(bash("(exit 3) & sleep 0.01 & exit 7", case_env));
                if (!answer.ok() || exit_code_of(answer.value()) != 7) ++wrong_statuses;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong_statuses.load(), 0) << "a tool's status was taken";
    // The orphans have exited by now; the next tool's end reaps them.
    for (pid_t pid : left) EXPECT_TRUE(process_ends_within(pid, 5s));
    EXPECT_EQ(exit_code_of(run_ok(bash("exit 0"))), 0);
    for (pid_t pid : left) EXPECT_FALSE(process_exists(pid)) << pid << " was left a zombie";
    // Later tests in this process find orphans handed to the system again.
    ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
}

// The owner mark entries ("GOLDEN_RUN_MARK=...") in `env`'s output.
std::vector<std::string> owner_marks_in(const std::string& environment) {
    std::vector<std::string> marks;
    const std::string prefix = std::string(platform::kOwnerMarkName) + "=";
    std::istringstream lines(environment);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with(prefix)) marks.push_back(line);
    }
    return marks;
}

// Every tool carries one owner mark, the launcher's own, whatever the
// suite's environment or the command's settings say: the token of the run
// and a number of the tool's own.
TEST(RunCaptured, EveryToolCarriesOneOwnerMarkOfItsOwnThatNoSettingReplaces) {
    const std::string name(platform::kOwnerMarkName);
    const std::regex shape(name + "=([0-9a-f]{32})-([0-9]+)");
    const struct {
        const char* title;
        std::vector<EnvironmentEntry> env;
        bool inherited;  // the suite itself runs with the variable set
    } rows[] = {
        {"nothing set", {}, false},
        {"the command sets it", {{name, "forged"}, {"HOME", "/elsewhere"}}, false},
        {"the command sets it twice", {{name, "forged"}, {name, "forged again"}}, false},
        {"the suite's environment holds it", {}, true},
        {"both", {{name, "forged"}}, true},
    };
    std::set<std::string> tokens;
    std::set<std::string> marks;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        if (row.inherited) ::setenv(name.c_str(), "inherited", 1);
        CommandOutput out = run_ok(Command{"env", {}, row.env});
        ::unsetenv(name.c_str());
        const std::vector<std::string> found = owner_marks_in(text_of(out.stdout_bytes));
        ASSERT_EQ(found.size(), 1u) << text_of(out.stdout_bytes);
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(found[0], parts, shape)) << found[0];
        tokens.insert(parts[1]);
        marks.insert(found[0]);
        // Last, so that nothing after it could take its place.
        EXPECT_TRUE(text_of(out.stdout_bytes).ends_with(found[0] + "\n")) << text_of(out.stdout_bytes);
    }
    EXPECT_EQ(tokens.size(), 1u) << "one token per run";
    EXPECT_EQ(marks.size(), std::size(rows)) << "a mark per tool";
}

// Adopted orphans are told apart by the tool each came from, never by a
// setting two tools share: a tool ended at its time limit takes its own
// escaped process with it, and leaves running what an earlier, passing tool
// with the same HOME left behind.
TEST(RunCaptured, AnEndedToolTakesItsOwnAdoptedOrphansNotThoseOfAToolWithTheSameHome) {
    using namespace std::chrono_literals;
    platform::adopt_orphaned_descendants();
    // Again, should an earlier test of this process have handed orphans back
    // to the system (adopting is set up once per process).
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0);
    SandboxHome home = check_ok(create_temporary_directory());
    const std::vector<EnvironmentEntry> same_home = {{"HOME", home.path().string()}};
    // The subshell ends at once: what it started in a session of its own is
    // an orphan, adopted by this process.
    CommandOutput passing = run_ok(bash("(setsid sleep 600 >/dev/null 2>&1 & echo $!)", same_home));
    EXPECT_EQ(exit_code_of(passing), 0);
    const auto left_running = static_cast<pid_t>(std::stol(text_of(passing.stdout_bytes)));

    Command ended = bash("(setsid sleep 600 >/dev/null 2>&1 & echo pid:$! >&2); exec sleep 600", same_home);
    ended.time_limit = 500ms;
    auto answer = run_captured(ended);
    EXPECT_TRUE(!answer.ok() && answer.error().kind == IoErrorKind::TimedOut);
    const std::vector<std::uint64_t> escaped =
        answer.ok() ? std::vector<std::uint64_t>{} : reported_pids(answer.error().message);
    EXPECT_EQ(escaped.size(), 1u);
    for (const auto reported : escaped) {
        const auto pid = static_cast<pid_t>(reported);
        const bool ended_with_its_tool = process_ends_within(pid, 5s);
        EXPECT_TRUE(ended_with_its_tool) << "the ended tool's orphan runs on";
        if (!ended_with_its_tool) ::kill(pid, SIGKILL);
        (void)::waitpid(pid, nullptr, 0);
    }
    EXPECT_TRUE(process_exists(left_running) && !is_zombie(left_running))
        << "the orphan of the passing tool was ended with another tool";

    ::kill(left_running, SIGKILL);
    ::waitpid(left_running, nullptr, 0);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0);
    EXPECT_TRUE(no_child_left());
}

}  // namespace
}  // namespace golden::suite
