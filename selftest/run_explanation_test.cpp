// The pieces of an explanation: the command as a shell line, the ending of
// the tool, and excerpts of its streams, cut at character boundaries.
#include "golden/run_explanation.hpp"

#include <gtest/gtest.h>

#include "golden/exit_status.hpp"
#include "selftest/support/test_system.hpp"

namespace golden::suite {
namespace {

Bytes bytes_of(std::string_view text) { return Bytes(text.begin(), text.end()); }

TEST(RunExplanation, TheCommandIsOneShellLineWithItsEnvironment) {
    Command command{"/p/target/debug/vesk",
                    {"stop", "--all", "it's here", ""},
                    {{"HOME", "/tmp/.tmpAbc"}, {"LIVE", "/p/target/debug/vesk live"}}};
    EXPECT_EQ(shell_command_text(command),
              "HOME=/tmp/.tmpAbc LIVE='/p/target/debug/vesk live' /p/target/debug/vesk stop --all 'it'\\''s here' ''");
    EXPECT_EQ(shell_command_text(Command{"bash", {"-c", "echo 'hi' | /p/vesk deliver a b"}, {}}),
              "bash -c 'echo '\\''hi'\\'' | /p/vesk deliver a b'");
}

// The same words on every system: a crash's NTSTATUS is named wherever the
// status comes from, and a POSIX exit code never has its top bit set.
TEST(RunExplanation, TheEndingInWords) {
    struct Row {
        platform::ExitStatus status;
        std::string expected;
    };
    const Row rows[] = {
        {{0, 0}, "exit code 0"},
        {{3, 0}, "exit code 3"},
        {{255, 0}, "exit code 255"},
        {{static_cast<std::int32_t>(0xC0000005u), 0}, "exit code -1073741819 (0xC0000005, an access violation)"},
        {{static_cast<std::int32_t>(0xC000013Au), 0}, "exit code -1073741510 (0xC000013A, ended by Ctrl+C)"},
        {{static_cast<std::int32_t>(0xE0000001u), 0}, "exit code -536870911 (0xE0000001)"},
        {{std::nullopt, 250}, "no exit code, ended by signal 250"},
    };
    for (const Row& row : rows) {
        CommandOutput output;
        output.status = row.status;
        EXPECT_EQ(ending_text(output), row.expected);
    }
}

TEST(RunExplanation, StreamExcerpts) {
    struct Row {
        const char* title;
        std::string bytes;
        std::size_t limit;
        std::string expected;
    };
    const Row rows[] = {
        {"lines are indented", "one\ntwo\n", 100, "    one\n    two\n"},
        {"a last line without a line feed is marked", "one\ntwo", 100,
         "    one\n    two\n    [no line feed at the end]\n"},
        {"an empty stream", "", 100, "    empty\n"},
        {"long output shows its head and tail with a count of what was left out", "abcdefghij\n", 4,
         "    ab\n    [... 7 bytes left out ...]\n    j\n"},
        {"the cuts never split a character", "a\xC3\xA9\xC3\xA9", 4,
         "    a\n    [... 2 bytes left out ...]\n    \xC3\xA9\n    [no line feed at the end]\n"},
        {"one byte left out", "abcde", 4, "    ab\n    [... 1 byte left out ...]\n    de\n    [no line feed at the end]\n"},
        {"lines on both sides of the cut stay lines", "one\ntwo\nthree\nfour\n", 8,
         "    one\n    [... 11 bytes left out ...]\n    our\n"},
        {"ill-formed bytes become replacement characters", "a\xFF\n", 100, "    a\xEF\xBF\xBD\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(stream_excerpt(bytes_of(row.bytes), row.limit), row.expected) << row.title;
}

TEST(RunExplanation, TheBlockNamesCommandEndingAndBothStreams) {
    Command command{"/p/vesk", {"list"}, {}};
    CommandOutput output;
    output.status = platform::ExitStatus{2, 0};
    output.stdout_bytes = ByteBuffer::copy_of(std::string_view("x\n"));
    EXPECT_EQ(explain_tool_run(command, output),
              "GOLDEN_EXPLAIN: the tool run of this case\n"
              "  command: /p/vesk list\n"
              "  ended with: exit code 2\n"
              "  standard output, 2 bytes:\n"
              "    x\n"
              "  standard error, 0 bytes: empty\n");
}

}  // namespace
}  // namespace golden::suite
