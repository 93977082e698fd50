// The colours a case's output may use: the report terminal's own sequences
// when the report is coloured, none otherwise; and a failing golden case's
// explanation through the suite executable, coloured only with the report.
#include "golden_build_paths.hpp"
#include "runner/report/terminal/output_colours_of.hpp"
#include "runner/report/terminal/run_colours.hpp"

#include <gtest/gtest.h>

#include "runner/report/terminal/terminfo_library.hpp"
#include "selftest/suite_test_support.hpp"
#include "golden/child_process.hpp"
#include "golden/sandbox_home.hpp"

namespace golden {
namespace {

// Checks which escape sequences coloured output may hold, first on a terminal description built by
// hand, then through the run options, and last by running the suite executable as a child process.
// The hand-made description is used for escape_output_colours alone; the tests of the options and
// of the child read the system's xterm entry and skip when there is none. The last test compares
// the child's bytes with sequences this process works out from the same entry, which is why the
// child is given TERM=xterm.
TermDescription eight_colours(bool with_reset) {
    TermDescription description;
    description.names = {"hand-made"};
    description.numbers["colors"] = 8;
    // The digit 3 is literal and %p1%d prints the colour number, so colour 1 expands to ESC[31m
    // and colour 6 to ESC[36m, the red and cyan the first test expects.
    description.strings["setaf"] = "\x1b[3%p1%dm";
    description.strings["setab"] = "\x1b[4%p1%dm";
    // sgr0 is what ends a colour. Without it the description still has setaf, yet the second test
    // expects no colours, because coloured text could never be switched back.
    if (with_reset) description.strings["sgr0"] = "\x1b[0m";
    return description;
}

TEST(OutputColours, AreTheSequencesTheReportTerminalWrites) {
    OutputColours colours = escape_output_colours(eight_colours(true));
    EXPECT_TRUE(colours.on());
    EXPECT_EQ(colours.red, "\x1b[31m");
    EXPECT_EQ(colours.green, "\x1b[32m");
    EXPECT_EQ(colours.yellow, "\x1b[33m");
    EXPECT_EQ(colours.cyan, "\x1b[36m");
    EXPECT_EQ(colours.reset, "\x1b[0m");
}

TEST(OutputColours, ATerminalThatCannotResetGivesNone) {
    OutputColours colours = escape_output_colours(eight_colours(false));
    EXPECT_FALSE(colours.on());
    EXPECT_EQ(colours.red, "");
}

TEST(OutputColours, FollowTheReportsColourDecision) {
    if (!read_term_description("xterm")) GTEST_SKIP() << "the terminal database has no xterm entry here";
    Environment xterm;
    xterm.set("TERM", "xterm");
    struct Row {
        ReportFormat format;
        ColorMode color;
        bool on;
    };
    // Standard output is not a terminal here, so the automatic mode is off.
    const Row rows[] = {
        {ReportFormat::Pretty, ColorMode::Always, true}, {ReportFormat::Terse, ColorMode::Always, true},
        {ReportFormat::Pretty, ColorMode::Never, false}, {ReportFormat::Pretty, ColorMode::Auto, false},
        {ReportFormat::Json, ColorMode::Always, false},  {ReportFormat::Junit, ColorMode::Always, false},
    };
    for (const Row& row : rows) {
        RunOptions options;
        options.format = row.format;
        options.color = row.color;
        RunColours colours = decide_run_colours(options, xterm);
        // The report's sink and the cases' colours come from the one decision.
        EXPECT_EQ(colours.for_cases.on(), row.on) << static_cast<int>(row.format) << " " << static_cast<int>(row.color);
        EXPECT_EQ(colours.sink.terminal() != nullptr, row.on)
            << static_cast<int>(row.format) << " " << static_cast<int>(row.color);
        // The skip at the top has shown that the xterm entry can be read, so the dereference below
        // has a value.
        if (row.on) {
            EXPECT_EQ(colours.for_cases.green, escape_output_colours(*read_term_description("xterm")).green);
        }
    }
    RunOptions always;
    always.color = ColorMode::Always;
    // Even ColorMode::Always gives nothing here: the empty environment names no terminal whose
    // sequences could be looked up.
    EXPECT_FALSE(decide_run_colours(always, Environment{}).for_cases.on()) << "no TERM";
    // A copy of the options that ask for colour always, so that the list flag is the one
    // difference and must be what turns the colour off.
    RunOptions listing = always;
    listing.list = true;
    EXPECT_EQ(decide_run_colours(listing, xterm).sink.terminal(), nullptr) << "a listing is never coloured";
}

// golden_list_empty of the suite executable against a tool whose standard
// output differs from the (empty) golden file.
std::string explained_failure(const std::string& color) {
    using suite::testing::fake_err;
    using suite::testing::fake_out;
    const std::string actions =
        suite::testing::fake_actions({fake_out("changed\n"), fake_err("No online listeners. Pass --all to include offline.\n")});
    // GOLDEN_APPROVE is given as 0 instead of being left to the surrounding environment, because
    // the test needs the mismatch reported and not accepted.
    auto ran = suite::run_captured(suite::Command{
        std::string(GOLDEN_BINARY_DIR) + "/golden_vesk" + GOLDEN_EXECUTABLE_SUFFIX,
        {"--exact", "golden_list_empty", "--color", color},
        {{"VESK_BINARY", suite::testing::fake_tool_path().string()},
         {"FAKE_TOOL_ACTIONS", actions},
         {"GOLDEN_EXPLAIN", "1"},
         {"GOLDEN_APPROVE", "0"},
         {"TERM", "xterm"}}});
    // An ASSERT macro cannot be used in a function that returns a value. When the child could not
    // run, the empty string returned makes the callers' searches fail too.
    EXPECT_TRUE(ran.ok());
    return ran.ok() ? std::string(suite::bytes_text(ran.value().stdout_bytes)) : "";
}

TEST(OutputColours, TheExplainedDiffIsColouredOnlyWithTheReport) {
    if (!read_term_description("xterm")) GTEST_SKIP() << "the terminal database has no xterm entry here";
    OutputColours xterm = escape_output_colours(*read_term_description("xterm"));
    const std::string plain = explained_failure("never");
    const std::string expected_diff =
        "--- tests/golden/vesk/list_empty.stdout\n+++ standard output of the tool\n@@ -0,0 +1 @@\n+changed\n";
    // What differs and the diff lead the case's output; the tool run follows.
    const std::string under_failures =
        "failures:\n\n---- golden_list_empty stdout ----\n"
        "GOLDEN_EXPLAIN: standard output differs from tests/golden/vesk/list_empty.stdout:\n";
    // Heading, notice, diff and the start of the tool run are searched for as one unbroken text,
    // so their order is checked and not just their presence.
    EXPECT_NE(plain.find(under_failures + expected_diff + "GOLDEN_EXPLAIN: the tool run"), std::string::npos) << plain;
    EXPECT_EQ(plain.find('\x1b'), std::string::npos) << plain;

    // The child's output is captured and no terminal, so colour has to be forced.
    const std::string coloured = explained_failure("always");
    // Each coloured line is closed by its reset before the line feed, so no colour runs on into
    // the next line.
    EXPECT_NE(coloured.find(xterm.cyan + "@@ -0,0 +1 @@" + xterm.reset + "\n" + xterm.green + "+changed" + xterm.reset +
                            "\n"),
              std::string::npos)
        << coloured;
}

}  // namespace
}  // namespace golden
