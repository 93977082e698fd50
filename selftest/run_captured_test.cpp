// run_captured on every system, against golden_fake_tool: both outputs read
// whole at once, end of input, exit codes, bytes kept exactly, environment
// entries applied in order. (What only POSIX has, signals, descriptors,
// errno and the working directory: posix/suite_child_process_test.cpp.)
#include "golden/child_process.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "runner/base/lossy_text.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

Command fake_tool(const std::vector<std::string>& actions, std::vector<EnvironmentEntry> env = {}) {
    env.insert(env.begin(), EnvironmentEntry{"FAKE_TOOL_ACTIONS", testing::fake_actions(actions)});
    return Command{testing::fake_tool_path().string(), {}, std::move(env)};
}

CommandOutput run_ok(const Command& command) {
    auto result = run_captured(command);
    EXPECT_TRUE(result.ok()) << (result.ok() ? "" : describe(result.error()));
    return result.ok() ? std::move(result).value() : CommandOutput{};
}

std::string text_of(const ByteBuffer& bytes) { return std::string(bytes.text()); }

TEST(RunCaptured, ReadsBothStreamsWholeWhenEachOutgrowsAPipe) {
    // Standard error fills first: a runner that read the streams one after the
    // other would wait forever here.
    CommandOutput out = run_ok(fake_tool({"err-fill 300000 e", "out-fill 300000 o", "out -", "err-fill 1000000 \\x00"}));
    EXPECT_EQ(exit_code_of(out), 0);
    EXPECT_EQ(text_of(out.stdout_bytes), std::string(300000, 'o') + "-");
    EXPECT_EQ(text_of(out.stderr_bytes), std::string(300000, 'e') + std::string(1000000, '\0'));
}

TEST(RunCaptured, ChildReadingItsInputMeetsEndOfInput) {
    CommandOutput out = run_ok(fake_tool({"count-input", "out done\\n"}));
    EXPECT_EQ(text_of(out.stdout_bytes), "0\ndone\n");
}

TEST(RunCaptured, ExitCodesComeBackAsTheToolGaveThem) {
    for (int code : {0, 1, 42, 255}) {
        EXPECT_EQ(exit_code_of(run_ok(fake_tool({"exit " + std::to_string(code)}))), code);
    }
}

TEST(RunCaptured, KeepsInvalidUtf8BytesExactly) {
    CommandOutput out = run_ok(fake_tool({"err a\\xffb\\xe2\\x82"}));
    EXPECT_EQ(out.stderr_bytes, (Bytes{'a', 0xFF, 'b', 0xE2, 0x82}));
    EXPECT_EQ(lossy_text(bytes_text(out.stderr_bytes)), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
    EXPECT_TRUE(out.stdout_bytes.empty());
}

TEST(RunCaptured, EnvironmentEntriesApplyInOrderOverTheInheritedOnes) {
    const char* path = std::getenv("PATH");
    ASSERT_NE(path, nullptr);
    CommandOutput out = run_ok(fake_tool({"out ${FIRST}|${SECOND}|${PATH}"},
                                         {{"FIRST", "one"}, {"SECOND", "a"}, {"SECOND", "b"}}));
    EXPECT_EQ(text_of(out.stdout_bytes), std::string("one|b|") + path);
}

}  // namespace
}  // namespace golden::suite
