// run_captured: pipes on all three streams, both outputs read at once, every
// child waited for, start failures as errors with the real errno. (Time
// limits, the grace period and cancellation: tool_time_limits_test.cpp.)
#include "golden/child_process.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <signal.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>
#include <vector>

#include "runner/platform/launched_processes.hpp"

#include "runner/base/lossy_text.hpp"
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

TEST(RunCaptured, ReadsBothStreamsWholeWhenEachOutgrowsAPipe) {
    // Standard error fills first: a runner that read the streams one after the
    // other would wait forever here.
    std::string expected;
    for (int i = 1; i <= 150000; ++i) expected += std::to_string(i) + "\n";
    CommandOutput out = run_ok(bash("seq 1 150000 >&2; seq 1 150000; head -c 1000000 /dev/zero >&2"));
    EXPECT_EQ(exit_code_of(out), 0);
    EXPECT_EQ(text_of(out.stdout_bytes), expected);
    ASSERT_EQ(out.stderr_bytes.size(), expected.size() + 1000000);
    EXPECT_EQ(text_of(out.stderr_bytes).substr(0, expected.size()), expected);
    EXPECT_EQ(text_of(out.stderr_bytes).find_first_not_of('\0', expected.size()), std::string::npos);
}

TEST(RunCaptured, ChildReadingItsInputMeetsEndOfInput) {
    CommandOutput out = run_ok(bash("wc -c; echo done"));
    EXPECT_EQ(text_of(out.stdout_bytes), "0\ndone\n");
}

TEST(RunCaptured, ExitCodesAndSignals) {
    EXPECT_EQ(exit_code_of(run_ok(bash("exit 0"))), 0);
    EXPECT_EQ(exit_code_of(run_ok(bash("exit 42"))), 42);
    EXPECT_EQ(exit_code_of(run_ok(bash("exit 255"))), 255);
    // Ended by a signal: no exit code.
    EXPECT_EQ(exit_code_of(run_ok(bash("kill -KILL $$"))), -1);
    EXPECT_EQ(exit_code_of(run_ok(bash("kill -TERM $$"))), -1);
}

TEST(RunCaptured, KeepsInvalidUtf8BytesExactly) {
    CommandOutput out = run_ok(bash(R"(printf 'a\377b\342\202' >&2)"));
    EXPECT_EQ(out.stderr_bytes, (Bytes{'a', 0xFF, 'b', 0xE2, 0x82}));
    EXPECT_EQ(lossy_text(bytes_text(out.stderr_bytes)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_TRUE(out.stdout_bytes.empty());
}

TEST(RunCaptured, EnvironmentEntriesApplyInOrderOverTheInheritedOnes) {
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    CommandOutput out = run_ok(bash(R"(printf '%s|%s|%s' "$FIRST" "$SECOND" "$PATH")",
                                    {{"FIRST", "one"}, {"SECOND", "a"}, {"SECOND", "b"}}));
    EXPECT_EQ(text_of(out.stdout_bytes), std::string("one|b|") + path);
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

}  // namespace
}  // namespace golden::suite
