// The golden suite run end to end, on every system, against a tool that
// hangs or with settings that cannot be used: the run ends promptly with the
// right status and message, and leaves no sandbox and no tool process behind.
// The tool is golden_fake_tool; what only POSIX systems have (signals, closed
// descriptors, fifos) is in posix/hostile_runs_test.cpp.
#include "golden/child_process.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "golden/golden_files.hpp"
#include "golden/sandbox_home.hpp"
#include "runner/platform/process_liveness.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string kSuite = std::string(GOLDEN_BINARY_DIR) + "/golden_vesk" + GOLDEN_EXECUTABLE_SUFFIX;
const std::string kStandIn = std::string(GOLDEN_BINARY_DIR) + "/vesk" + GOLDEN_EXECUTABLE_SUFFIX;
// Generous: a loaded machine never takes this long, a hang always does.
constexpr auto kNoHang = 60s;

std::string out_text(const CommandOutput& out) { return std::string(bytes_text(out.stdout_bytes)); }
std::string err_text(const CommandOutput& out) { return std::string(bytes_text(out.stderr_bytes)); }

std::size_t entries_in(const fs::path& dir) {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
}

// Waits until `done` holds, for at most a few seconds: a tool ended with its
// tree may take a moment to go.
template <typename Condition>
bool eventually(Condition done) {
    auto give_up = std::chrono::steady_clock::now() + 10s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A private temporary directory for the suite's sandboxes and the fake tool,
// which records its process id and then does `actions`.
struct HostileSetting {
    SandboxHome workspace = check_ok(create_temporary_directory());
    fs::path sandboxes = workspace.path() / "tmp";
    fs::path pids = workspace.path() / "pids";
    std::vector<std::string> actions;

    explicit HostileSetting(const std::vector<std::string>& tool_actions) {
        fs::create_directory(sandboxes);
        actions = {"append " + testing::fake_word(pids.string()) + " ${$}\\n"};
        actions.insert(actions.end(), tool_actions.begin(), tool_actions.end());
    }

    std::vector<EnvironmentEntry> environment() const {
        return {{selftest::kTemporaryDirectoryVariable, sandboxes.string()},
                {"VESK_BINARY", testing::fake_tool_path().string()},
                {"FAKE_TOOL_ACTIONS", testing::fake_actions(actions)},
                {"TEST_BACKTRACE", "0"}};
    }

    std::vector<std::uint64_t> tool_pids() const {
        std::vector<std::uint64_t> found;
        std::ifstream in(pids);
        for (std::uint64_t pid; in >> pid;) found.push_back(pid);
        return found;
    }
};

struct HostileRun {
    const char* title;
    std::vector<std::string> arguments;
    std::vector<std::string> tool_actions;
    std::vector<EnvironmentEntry> env;  // "{sandboxes}" in a value stands for the sandboxes' directory
    int exit_code;
    std::string expected_stdout;  // a part of it
    std::string expected_stderr;  // a part of it
};

TEST(SuiteHostileRuns, EndPromptlyWithTheRightStatusAndLeaveNothingBehind) {
    const std::vector<std::string> pass = {"run " + testing::fake_word(kStandIn), "exit-last"};
    const std::vector<std::string> hang = {"sleep 600000"};
    // Every registered case runs; the delivery cases' pipeline needs a bash
    // (the stand-in where none can be started).
    testing::ScopedBashForPipelines bash;
    const std::string all_pass = "test result: ok. " + std::to_string(CaseRegistry.size()) + " passed";
    const std::string temporary = selftest::kTemporaryDirectoryVariable;
    const HostileRun runs[] = {
        {"fail-fast with tools that hang", {"-Zunstable-options", "--fail-fast", "--test-threads=4"},
         {"when-first-arg list exit 7", "sleep 600000"}, {{"TEST_UNSTABLE_OK", "1"}}, 101, "test result: FAILED", ""},
        {"time limit on a hanging tool", {"golden_list_empty"}, {testing::fake_out("so far\n"), "sleep 600000"},
         {{"VESK_TIMEOUT", "0.5"}}, 101, "timed out after 0.5 s", ""},
        {"unusable time limit", {}, pass, {{"VESK_TIMEOUT", "soon"}}, 101, "",
         "error: VESK_TIMEOUT should be a number of seconds greater than 0, such as 30 or 2.5, got `soon`\n"},
        {"case time limit on a hanging tool", {"golden_list_empty"}, {testing::fake_out("so far\n"), "sleep 600000"},
         {{"GOLDEN_CASE_TIMEOUT", "0.5"}}, 101, "(what was left of the case's GOLDEN_CASE_TIMEOUT=0.5 s) and was ended", ""},
        {"case time limit shorter than the tool's", {"golden_list_empty"}, hang,
         {{"GOLDEN_CASE_TIMEOUT", "0.5"}, {"VESK_TIMEOUT", "600"}}, 101, "GOLDEN_CASE_TIMEOUT=0.5 s", ""},
        {"unusable case time limit", {}, pass, {{"GOLDEN_CASE_TIMEOUT", "0"}}, 101, "",
         "error: GOLDEN_CASE_TIMEOUT should be a number of seconds greater than 0, such as 30 or 2.5, got `0`\n"},
        {"unusable command time limit", {}, pass, {{"GOLDEN_COMMAND_TIMEOUT", "soon"}}, 101, "",
         "error: GOLDEN_COMMAND_TIMEOUT should be a number of seconds greater than 0, such as 30 or 2.5, got `soon`\n"},
        {"output limit", {"golden_setup"}, {"err-fill 3000 e"}, {{"GOLDEN_OUTPUT_LIMIT", "100"}}, 101,
         "got: " + std::string(50, 'e') + "\n[... 2900 bytes left out ...]\n" + std::string(50, 'e'), ""},
        {"a stack far too small", {}, pass, {{"TEST_MIN_STACK", "1"}}, 0, all_pass, ""},
        {"a temporary directory that does not exist", {"golden_setup"}, pass, {{temporary, "{sandboxes}/missing"}}, 101,
         "cannot create a sandbox directory in ", ""},
    };
    for (const HostileRun& run : runs) {
        SCOPED_TRACE(run.title);
        HostileSetting setting(run.tool_actions);
        Command command{kSuite, run.arguments, setting.environment()};
        for (EnvironmentEntry entry : run.env) {
            if (entry.value.starts_with("{sandboxes}")) entry.value.replace(0, 11, setting.sandboxes.string());
            command.env.push_back(entry);
        }
        command.time_limit = kNoHang;
        auto answer = run_captured(command);
        ASSERT_TRUE(answer.ok()) << describe(answer.error());
        const CommandOutput& out = answer.value();
        EXPECT_EQ(exit_code_of(out), run.exit_code) << out_text(out) << err_text(out);
        EXPECT_NE(out_text(out).find(run.expected_stdout), std::string::npos) << out_text(out);
        EXPECT_NE(err_text(out).find(run.expected_stderr), std::string::npos) << err_text(out);
        EXPECT_EQ(entries_in(setting.sandboxes), 0u) << "sandboxes left behind";
        for (std::uint64_t pid : setting.tool_pids()) {
            EXPECT_TRUE(eventually([pid] { return !platform::process_is_running(pid); })) << "tool " << pid << " still runs";
        }
    }
}

}  // namespace
}  // namespace golden::suite
