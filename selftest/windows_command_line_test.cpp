// The Windows command line: each argument quoted so that the C runtime splits
// it back unchanged, checked as a table of quoted forms and, with a program
// that echoes its arguments, by a real round trip through the system (under
// Wine for the Windows build; through the POSIX launcher on Linux).
#include "golden/platform/windows_command_line.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "golden/child_process.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

using platform::quote_windows_argument;
using platform::windows_command_line;

// Two tables pin down the command line text, one for single arguments and one for whole lines with
// a program name, and a third test passes awkward arguments to a real child process. The tables
// show which form is wrong; the round trip shows that the receiving side reads the forms as meant.
// The child's output is cut at its NUL bytes by split_at_nul and compared with the list that was
// sent.
struct QuotingCase {
    const char* name;
    std::string argument;
    std::string quoted;
};

TEST(WindowsCommandLine, QuotesEachArgumentSoTheRuntimeSplitsItBack) {
    // Backslashes are doubled only where a quote follows them. In a\"b the one backslash becomes
    // two and a third escapes the quote, giving a\\\"b inside the quotes. The closing quote counts
    // too, so a trailing backslash is doubled when the argument has a blank and left alone when no
    // quoting is needed.
    const std::vector<QuotingCase> cases = {
        {"plain word", "setup", "setup"},
        {"empty", "", R"("")"},
        {"blank", "a b", R"("a b")"},
        {"two blanks", "a  b", R"("a  b")"},
        {"tab", "tab\there", "\"tab\there\""},
        {"newline", "line\nbreak", "\"line\nbreak\""},
        {"quote", R"(a"b)", R"("a\"b")"},
        {"quote alone", R"(")", R"("\"")"},
        {"backslash before a quote", R"(a\"b)", R"("a\\\"b")"},
        {"two backslashes before a quote", R"(a\\"b)", R"("a\\\\\"b")"},
        {"trailing backslash, no quoting needed", R"(trailing\)", R"(trailing\)"},
        {"two trailing backslashes, no quoting needed", R"(trailing\\)", R"(trailing\\)"},
        {"trailing backslash before the closing quote", R"(with space\)", R"("with space\\")"},
        {"two trailing backslashes before the closing quote", R"(with space\\)", R"("with space\\\\")"},
        {"backslashes inside stay single", R"(a\\b c)", R"("a\\b c")"},
        {"network path", R"(\\server\share)", R"(\\server\share)"},
        {"network path with a blank", R"(\\server\my share)", R"("\\server\my share")"},
        {"UTF-8 text", "grüße", "grüße"},
    };
    for (const QuotingCase& c : cases) {
        EXPECT_EQ(quote_windows_argument(c.argument), c.quoted) << c.name;
    }
}

// An empty program name or argument must still appear as a pair of quotes, or the words after it
// would move up one place.
TEST(WindowsCommandLine, ProgramNameIsQuotedOnlyForBlanksAndBackslashesStayLiteral) {
    EXPECT_EQ(windows_command_line(R"(C:\tools\vesk.exe)", {}), R"(C:\tools\vesk.exe)");
    EXPECT_EQ(windows_command_line(R"(C:\Program Files\vesk.exe)", {"list", "--all"}),
              R"("C:\Program Files\vesk.exe" list --all)");
    EXPECT_EQ(windows_command_line("", {}), R"("")");
    EXPECT_EQ(windows_command_line("vesk", {"deliver", "", "a b"}), R"(vesk deliver "" "a b")");
}

// The arguments as the echo program received them.
std::vector<std::string> split_at_nul(std::string_view bytes) {
    std::vector<std::string> parts;
    while (!bytes.empty()) {
        auto end = bytes.find('\0');
        parts.emplace_back(bytes.substr(0, end));
        // Without this exit, end + 1 would wrap to zero, nothing would be removed and the loop
        // would not finish.
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
    }
    return parts;
}

TEST(WindowsCommandLine, ArgumentsArriveUnchangedInAStartedProgram) {
    // The empty arguments at both ends show that neither a leading nor a trailing one is lost.
    const std::vector<std::string> args = {
        "",
        "a b",
        R"(a"b)",
        R"(")",
        R"(a\"b)",
        R"(trailing\)",
        R"(trailing\\)",
        R"(with space\)",
        R"(with space\\)",
        R"(\\server\share)",
        "tab\there",
        "two  blanks",
        "grüße",
        R"("quoted" and \"escaped\")",
        "",
    };
    const std::string echo = std::string(GOLDEN_BINARY_DIR) + "/golden_argv_echo" + GOLDEN_EXECUTABLE_SUFFIX;
    auto ran = run_captured(Command{echo, args, {}});
    // The value is read below, so a failed start must end the test here.
    ASSERT_TRUE(ran.ok()) << describe(ran.error());
    EXPECT_EQ(exit_code_of(ran.value()), 0) << bytes_text(ran.value().stderr_bytes);
    EXPECT_EQ(split_at_nul(bytes_text(ran.value().stdout_bytes)), args);
}

}  // namespace
}  // namespace golden::suite
