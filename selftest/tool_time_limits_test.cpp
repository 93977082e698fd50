// run_captured against tools that misbehave, on every system: a tool that
// hangs meets its time limit, one that leaves a background copy of itself
// holding its outputs meets the grace period, and either way everything the
// tool started is ended; a cancelled run ends a running tool at once. The
// tools are golden_fake_tool.
#include "golden/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "golden/platform/launched_processes.hpp"
#include "golden/sandbox_home.hpp"
#include "selftest/support/hostile_tools.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

using namespace std::chrono_literals;
using testing::fake_out;

Command fake_tool(const std::vector<std::string>& actions) {
    return Command{testing::fake_tool_path().string(), {}, {{"FAKE_TOOL_ACTIONS", testing::fake_actions(actions)}}};
}

std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.text()); }

using selftest::HostileTool;
using selftest::kNoHang;
using selftest::process_ends_within;
using selftest::reported_pids;
using selftest::ReportedProcesses;

TEST(ToolTimeLimits, HostileToolsEndWithEverythingTheyStarted) {
    const std::string program = shell_word(testing::fake_tool_path().string());
    const selftest::FakeCrash crash = selftest::fake_tool_crash();
    const HostileTool tools[] = {
        {"sleeps forever after some output", fake_tool({fake_out("before\n"), "err pid:${$}\\n", "sleep 600000"}), 500ms,
         [&](const IoResult<CommandOutput>& answer) {
             ASSERT_FALSE(answer.ok());
             EXPECT_EQ(answer.error().kind, IoErrorKind::TimedOut);
             EXPECT_NE(answer.error().message.find("timed out after 0.5 s"), std::string::npos) << answer.error().message;
             EXPECT_NE(answer.error().message.find("`" + program), std::string::npos) << answer.error().message;
             EXPECT_NE(answer.error().message.find("before\n"), std::string::npos) << answer.error().message;
             const auto pids = reported_pids(answer.error().message);
             EXPECT_EQ(pids.size(), 1u) << answer.error().message;
             for (std::uint64_t pid : pids) EXPECT_TRUE(process_ends_within(pid, 5s));
         }},
        {"sleeps forever with its outputs closed", fake_tool({"err pid:${$}\\n", "close-outputs", "sleep 600000"}), 500ms,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_FALSE(answer.ok());
             EXPECT_EQ(answer.error().kind, IoErrorKind::TimedOut);
             for (std::uint64_t pid : reported_pids(answer.error().message)) EXPECT_TRUE(process_ends_within(pid, 5s));
         }},
        {"leaves a background copy holding its outputs",
         fake_tool({"background err pid:${$}\\n;sleep 600000", fake_out("done\n")}),
         std::nullopt,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_TRUE(answer.ok()) << describe(answer.error());
             EXPECT_EQ(exit_code_of(answer.value()), 0);
             EXPECT_EQ(text_of(answer.value().stdout_bytes), "done\n");
             auto pids = reported_pids(bytes_text(answer.value().stderr_bytes));
             ASSERT_EQ(pids.size(), 1u) << text_of(answer.value().stderr_bytes);
             EXPECT_TRUE(process_ends_within(pids[0], 5s)) << "the background copy was left running";
         }},
        {"leaves a background copy that closed its outputs",
         fake_tool({"background err pid:${$}\\n;close-outputs;sleep 600000", fake_out("done\n")}), std::nullopt,
         [](const IoResult<CommandOutput>& answer) {
             // Nothing holds the outputs: the run ends with the tool, well
             // within the grace period. (The copy runs on; the test ends it.)
             ASSERT_TRUE(answer.ok()) << describe(answer.error());
             EXPECT_EQ(text_of(answer.value().stdout_bytes), "done\n");
             EXPECT_EQ(reported_pids(bytes_text(answer.value().stderr_bytes)).size(), 1u)
                 << text_of(answer.value().stderr_bytes);
         }},
        {"ends abnormally after some output", fake_tool({fake_out("partial\n"), crash.action}), 30s,
         [&](const IoResult<CommandOutput>& answer) {
             ASSERT_TRUE(answer.ok()) << describe(answer.error());
             EXPECT_EQ(exit_code_of(answer.value()), crash.exit_code);
             EXPECT_EQ(text_of(answer.value().stdout_bytes), "partial\n");
         }},
        {"prints far more than a pipe holds on both streams",
         fake_tool({"out-fill 40000000 o", "err-fill 30000000 e"}), 60s,
         [](const IoResult<CommandOutput>& answer) {
             ASSERT_TRUE(answer.ok()) << describe(answer.error());
             EXPECT_EQ(answer.value().stdout_bytes.size(), 40000000u);
             EXPECT_EQ(answer.value().stderr_bytes.size(), 30000000u);
         }},
    };
    selftest::run_hostile_tools(tools);
}

// The grace period bounds how long a run waits for outputs that a background
// copy holds, and no longer than that.
TEST(ToolTimeLimits, TheGracePeriodEndsTheWaitForHeldOutputs) {
    auto start = std::chrono::steady_clock::now();
    auto answer = run_captured(fake_tool({"background err pid:${$}\\n;sleep 600000", "exit 4"}));
    const auto took = std::chrono::steady_clock::now() - start;
    ReportedProcesses left;
    left.add_from(answer);
    ASSERT_TRUE(answer.ok()) << describe(answer.error());
    EXPECT_EQ(exit_code_of(answer.value()), 4);
    EXPECT_GE(took, kOutputGracePeriod);
    EXPECT_LT(took, kNoHang);
}

TEST(ToolTimeLimits, CancellingTheRunEndsARunningToolAtOnce) {
    // The tool and its background copy write their ids to a file of the
    // test's own, since a cancelled run answers with no output.
    SandboxHome scratch = check_ok(create_temporary_directory());
    const std::string pid_file = testing::fake_word((scratch.path() / "pids").string());
    std::optional<IoResult<CommandOutput>> answer;
    std::thread runner([&answer, &pid_file] {
        answer.emplace(run_captured(fake_tool({"background append " + pid_file + " pid:${$}\\n;sleep 600000",
                                               "append " + pid_file + " pid:${$}\\n", "sleep 600000"})));
    });
    std::this_thread::sleep_for(200ms);
    auto start = std::chrono::steady_clock::now();
    platform::cancel_run();
    runner.join();
    ReportedProcesses left;
    left.add_from(testing::read_text(scratch.path() / "pids"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, kNoHang);
    // A tool started while the run is cancelled does not start at all.
    auto late = run_captured(fake_tool({"exit 0"}));
    platform::reset_cancellation();
    ASSERT_TRUE(answer.has_value());
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error().kind, IoErrorKind::Interrupted);
    ASSERT_FALSE(late.ok());
    EXPECT_EQ(late.error().kind, IoErrorKind::Interrupted);
    EXPECT_TRUE(selftest::every_child_waited_for());
    EXPECT_TRUE(run_captured(fake_tool({"exit 0"})).ok()) << "a later run starts afresh";
}

}  // namespace
}  // namespace golden::suite
