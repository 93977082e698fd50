// The pieces of an explanation: the command as a line for the system's shell,
// the ending of the tool, excerpts of its streams, cut at a character
// boundary, and where a program that was not found was looked for.
#include "golden/run_explanation.hpp"

#include <gtest/gtest.h>

#include "golden/exit_status.hpp"
#include "golden_build_paths.hpp"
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

// Pasted into a terminal, the line starts where the command did and gets
// its standard input instead of waiting for the terminal's.
TEST(RunExplanation, TheCommandLineCarriesItsWorkingDirectoryAndInput) {
    Command command{"/p/tool", {"x"}, {{"A", "b"}}};
    command.input = "two\nlines it's\n";
    command.working_directory = "/w d";
    EXPECT_EQ(shell_command_text(command), "cd '/w d' && printf '%s' 'two\nlines it'\\''s\n' | A=b /p/tool x");
    ShellLine cmd = shown_command(command, platform::NativeShell::Cmd);
    EXPECT_TRUE(cmd.text.starts_with("cd /d \"/w d\" && set \"A=b\" && ")) << cmd.text;
    ASSERT_EQ(cmd.notes.size(), 1u);
    EXPECT_TRUE(cmd.notes[0].starts_with("the command reads 15 bytes of standard input")) << cmd.notes[0];
}

// The shell decides the quoting: POSIX words on Linux (the line above, byte
// for byte), cmd.exe's on Windows, with its notes after the command.
TEST(RunExplanation, TheCommandIsShownForTheShellOfTheSystem) {
    Command command{"Z:/p/target\\debug\\vesk.exe", {"deliver", "50%"}, {{"HOME", "C:\\t"}}};
    CommandOutput output;
    output.status = platform::ExitStatus{0, 0};
    const std::string rest = "  ended with: exit code 0\n  standard output, 0 bytes: empty\n"
                             "  standard error, 0 bytes: empty\n";
    EXPECT_EQ(explain_tool_run(command, output, platform::NativeShell::Posix),
              "GOLDEN_EXPLAIN: the tool run of this case\n"
              "  command: HOME='C:\\t' 'Z:/p/target\\debug\\vesk.exe' deliver 50%\n" + rest);
    EXPECT_EQ(explain_tool_run(command, output, platform::NativeShell::Cmd),
              "GOLDEN_EXPLAIN: the tool run of this case\n"
              "  command: set \"HOME=C:\\t\" && Z:\\p\\target\\debug\\vesk.exe deliver 50%\n"
              "  note: cmd.exe does not take argument 2 as shown: it expands % (variable references), in quotes too\n" +
                  rest);
    EXPECT_EQ(explain_tool_run(command, output), explain_tool_run(command, output, platform::native_shell()));
}

// The line shown for this system's shell, run by that shell, hands the
// program exactly its arguments, characters the shell acts on included.
TEST(RunExplanation, TheShownCommandRunsInTheShellOfTheSystem) {
    const std::vector<std::string> args = {
        "plain", "a b", "", "a&b", "x|y", "<in>", "a^b", "(x)", R"(trailing\)", R"(a&b\)",
        R"(say "hi" & bye)", R"(a"b&c)", R"("&")", "it's", "$HOME", "`x`", ";",
    };
    const std::string echo = std::string(GOLDEN_BINARY_DIR) + "/golden_argv_echo" + GOLDEN_EXECUTABLE_SUFFIX;
    const Command command{echo, args, {{"GOLDEN_SHOWN", "x&y z"}}};
    ShellLine line = shown_command(command, platform::native_shell());
    ASSERT_TRUE(line.notes.empty());
    // cmd /c drops the first and the last quote of its line: the line goes in
    // one more pair.
    const std::string run = platform::native_shell() == platform::NativeShell::Cmd ? "\"" + line.text + "\"" : line.text;
    selftest::ShellAnswer answer = selftest::run_shell_command(run);
    EXPECT_EQ(answer.exit_status, 0) << run;
    std::vector<std::string> received;
    std::string_view bytes = answer.output;
    while (!bytes.empty()) {
        auto end = bytes.find('\0');
        received.emplace_back(bytes.substr(0, end));
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    EXPECT_EQ(received, args) << run;
}

// A program that was not found: the command, and each directory it was
// looked for in, or that a path was taken as it is.
TEST(RunExplanation, WhereAProgramThatWasNotFoundWasLookedFor) {
    using platform::NativeShell;
    using platform::ProgramSearch;
    struct Row {
        const char* title;
        Command command;
        NativeShell shell;
        std::optional<ProgramSearch> search;
        std::string expected;
    };
    const std::string header =
        "GOLDEN_EXPLAIN: the tool of this case could not be started: its program was not found\n";
    const Row rows[] = {
        {"POSIX PATH, an empty entry is the current directory",
         Command{"bash", {"-c", "echo 'hi' | /p/vesk deliver a b"}, {{"HOME", "/tmp/h"}}},
         NativeShell::Posix,
         ProgramSearch{"PATH", {"/usr/local/bin", "", "/usr/bin"}, {}},
         header + "  command: HOME=/tmp/h bash -c 'echo '\\''hi'\\'' | /p/vesk deliver a b'\n"
                  "  `bash` was looked for in each directory of PATH, and is in none of them:\n"
                  "    /usr/local/bin\n    (empty: the current directory)\n    /usr/bin\n"},
        {"Windows PATH with the program extensions",
         Command{"bash", {"-c", "echo 'hi' | Z:/p/vesk.exe deliver a b"}, {}},
         NativeShell::Cmd,
         ProgramSearch{"PATH", {"C:\\windows\\system32", "C:\\windows"}, {".COM", ".EXE"}},
         header + "  command: bash -c \"echo 'hi' | Z:/p/vesk.exe deliver a b\"\n"
                  "  `bash` was looked for in each directory of PATH, as it is and with .COM or .EXE, and is in none "
                  "of them:\n    C:\\windows\\system32\n    C:\\windows\n"},
        {"three extensions, and no directory at all",
         Command{"bash", {}, {}},
         NativeShell::Cmd,
         ProgramSearch{"PATH", {}, {".COM", ".EXE", ".MSC"}},
         header + "  command: bash\n"
                  "  `bash` was looked for in each directory of PATH, as it is and with .COM, .EXE or .MSC, which "
                  "names no directory\n"},
        {"the default path of POSIX",
         Command{"bash", {}, {}},
         NativeShell::Posix,
         ProgramSearch{"the default path, as PATH is unset", {"/bin", "/usr/bin"}, {}},
         header + "  command: bash\n"
                  "  `bash` was looked for in each directory of the default path, as PATH is unset, and is in none "
                  "of them:\n    /bin\n    /usr/bin\n"},
        {"a path is not searched",
         Command{"Z:/p/target/debug/vesk.exe", {"list"}, {}},
         NativeShell::Cmd,
         std::nullopt,
         header + "  command: Z:\\p\\target\\debug\\vesk.exe list\n"
                  "  `Z:/p/target/debug/vesk.exe` names a path, which was taken as it is, without a search\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(explain_program_not_found(row.command, row.shell, row.search), row.expected) << row.title;
    }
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
    EXPECT_EQ(explain_tool_run(command, output, platform::NativeShell::Posix),
              "GOLDEN_EXPLAIN: the tool run of this case\n"
              "  command: /p/vesk list\n"
              "  ended with: exit code 2\n"
              "  standard output, 2 bytes:\n"
              "    x\n"
              "  standard error, 0 bytes: empty\n");
}

}  // namespace
}  // namespace golden::suite
