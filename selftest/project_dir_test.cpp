// GOLDEN_PROJECT_DIR in place of the compiled-in project directory, for every
// use of it: the golden files, the default tool, the sandbox's settings file
// and the pipeline script; and the explain-mode line for a compiled-in
// directory that is gone. It is read once with the toolkit's settings, as the
// tool's VESK_BINARY is.
#include "golden/project_dir.hpp"

#include <gtest/gtest.h>

#include "selftest/suite_test_support.hpp"
#include "golden/golden_files.hpp"
#include "golden/run_explanation.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/base/environment.hpp"
#include "runner/values/utf8_path.hpp"
#include "selftest/support/test_system.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "tests/golden_vesk_profile.hpp"
#include "golden_build_paths.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironmentVariable;

// Each row goes through the real reading step, read_toolkit_settings, and installs the result; the
// path functions below take no directory argument, so they can only answer from what is installed.
// One expected directory is then checked against every path built from it, down to text inside a
// script and a settings file.
TEST(ProjectDir, TheVariableNamesTheDirectoryOfEveryUse) {
    const fs::path compiled = GOLDEN_SOURCE_DIR;
    const std::string suffix = GOLDEN_EXECUTABLE_SUFFIX;
    struct Row {
        const char* title;
        std::optional<std::string> variable;
        fs::path expected;
    };
    // Resolved against the working directory, just as the relative row has to be: with /work as
    // working directory, both moved-checkout rows expect /work/moved-checkout.
    const fs::path elsewhere = fs::absolute("moved-checkout");
    const Row rows[] = {
        {"unset: the compiled-in directory", std::nullopt, compiled},
        {"empty: the compiled-in directory", std::string(), compiled},
        {"an absolute path", elsewhere.string(), elsewhere},
        {"a relative path, made absolute", std::string("moved-checkout"), elsewhere},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        Environment environment;
        // Unset and empty are separate inputs here: nullopt leaves the variable out, while an
        // empty string sets it to nothing. Both must fall back to the compiled-in directory rather
        // than to an empty path.
        if (row.variable) environment.set("GOLDEN_PROJECT_DIR", *row.variable);
        auto settings = read_toolkit_settings(environment);
        ASSERT_TRUE(settings.ok()) << settings.error();
        // Has to stay alive to the end of the loop body, since every call below depends on the
        // installed settings, make_sandbox_home included.
        ToolkitSettingsScope installed{std::move(settings).value()};
        const fs::path tool = row.expected / "target" / "debug" / ("vesk" + suffix);
        EXPECT_EQ(project_dir(), row.expected);
        EXPECT_EQ(golden_dir(), row.expected / "tests" / "golden" / "vesk");
        EXPECT_EQ(golden_file("setup", ".exitcode"), row.expected / "tests/golden/vesk/setup.exitcode");
        EXPECT_EQ(default_tool_path(), tool);
        EXPECT_EQ(resolve_tool_path(), tool);
        EXPECT_EQ(tool_command("/h").program, tool);
        // The second argument is the shell script itself, so the tool appears in it as text with
        // forward slashes, not as a native path; at() throws instead of reading past the end if
        // the command has fewer arguments.
        EXPECT_EQ(pipeline_command("/h", "x", "deliver").args.at(1), "echo 'x' | " + slash_path(tool) + " deliver");
        SandboxHome home = make_sandbox_home();
        EXPECT_EQ(testing::read_text(home.path() / ".claude" / "settings.json"),
                  host_settings_text(slash_path(tool)));
    }
}

// The two-argument project_dir_advice gets the variable and the compiled-in directory directly, so
// no row needs settings installed or the environment changed.
TEST(ProjectDir, ExplainModeSaysWhenTheCompiledInDirectoryIsGone) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    // Only named, never created: its parent exists, so the missing directory is this last
    // component alone.
    const fs::path gone = scratch.path() / "built-here";
    struct Row {
        const char* title;
        std::optional<std::string> variable;
        fs::path compiled;
        std::optional<std::string> advice;
    };
    // A line is due only when the directory is missing and the variable is unset or empty. The
    // second row has the same missing directory as the third, but its variable names another one,
    // so nothing is to be advised.
    const Row rows[] = {
        {"the compiled-in directory exists", std::nullopt, scratch.path(), std::nullopt},
        {"the variable names another directory", scratch.path().string(), gone, std::nullopt},
        {"gone, and no variable", std::nullopt, gone,
         "GOLDEN_EXPLAIN: the project directory compiled into this suite, " + gone.string() +
             ", does not exist; for a build that was moved or copied, set GOLDEN_PROJECT_DIR to the project "
             "directory (the one that holds tests/golden/vesk)\n"},
        {"gone, and the variable is empty", std::string(), gone,
         "GOLDEN_EXPLAIN: the project directory compiled into this suite, " + gone.string() +
             ", does not exist; for a build that was moved or copied, set GOLDEN_PROJECT_DIR to the project "
             "directory (the one that holds tests/golden/vesk)\n"},
    };
    for (const Row& row : rows) EXPECT_EQ(project_dir_advice(row.variable, row.compiled), row.advice) << row.title;
}

// In a moved build every tool start fails; explain mode leads with the line
// naming GOLDEN_PROJECT_DIR whenever the compiled-in directory is missing,
// for a program at a path and for one looked up on the search path alike.
TEST(ProjectDir, ExplainModeNamesTheVariableAlsoWhenTheToolCouldNotStart) {
    // Nothing is started here: both explanations are built from a command and a failure handed to
    // them.
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path gone = scratch.path() / "built-here";
    // Lies under the missing directory in both rounds, so the program line stays the same while
    // only the advice changes.
    const Command at_path{utf8_of(gone / "target" / "debug" / "vesk"), {"list"}, {}};
    const Command on_search_path{"bash", {"-c", "true"}, {}};
    const platform::ProgramSearch search{"PATH", {}, {}};
    // The first round yields advice, the second none, because the scratch directory exists.
    for (const fs::path& compiled : {gone, scratch.path()}) {
        const std::optional<std::string> advice = project_dir_advice(std::nullopt, compiled);
        SCOPED_TRACE(advice ? "gone" : "there");
        const std::string not_run = explain_run_failure(at_path, selftest::missing_file_error(), advice);
        const std::string not_found = explain_program_not_found(on_search_path, platform::NativeShell::Posix, search, advice);
        // Without advice the lead is empty, and the checks below then demand that the text begins
        // with the explanation itself.
        const std::string lead = advice.value_or("");
        EXPECT_TRUE(not_run.starts_with(lead + "GOLDEN_EXPLAIN: the tool could not be run: ")) << not_run;
        EXPECT_NE(not_run.find("  program: " + at_path.program + " does not exist\n"), std::string::npos) << not_run;
        EXPECT_TRUE(not_found.starts_with(lead + "GOLDEN_EXPLAIN: the tool of this case could not be started"))
            << not_found;
        // The prefix check would still pass in the second round if the variable were mentioned
        // further down; this one requires it to be absent from the whole text.
        EXPECT_EQ(not_run.find("GOLDEN_PROJECT_DIR") != std::string::npos, advice.has_value()) << not_run;
    }
}

// The installed settings name the project directory and the tool, not the
// environment of the process: the suite's main read it before the run, and
// what it holds now changes nothing, set or unset in the settings alike.
TEST(ProjectDir, TheInstalledSettingsNameTheDirectoryAndTheToolWhateverTheEnvironmentSays) {
    // Settings, environment and profile each name a different directory, so a wrong source shows
    // up as a wrong path. The first block fills in the settings; the second leaves them empty, and
    // the answers must come from the profile, still not from the environment.
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path gone = scratch.path() / "built-here";
    const fs::path named = scratch.path() / "named-in-settings";
    const std::string suffix = GOLDEN_EXECUTABLE_SUFFIX;
    SuiteProfile moved = vesk_profile();
    // Takes the role of the compiled-in directory, and is missing so that the second block has
    // something to advise on.
    moved.project_dir = gone;
    testing::ScopedSuiteProfile profile{std::move(moved)};
    ScopedEnvironmentVariable project("GOLDEN_PROJECT_DIR", utf8_of(scratch.path() / "named-in-environment"));
    ScopedEnvironmentVariable binary("VESK_BINARY", "/environment/vesk");
    // Cuts out the program line without its newline, which shows where the explanation thinks the
    // path came from. If there is no such line the whole text is returned, so a failed comparison
    // prints it all.
    const auto origin_line = [](const std::string& program) {
        const std::string explained =
            explain_run_failure(Command{program, {"list"}, {}}, selftest::missing_file_error(), std::nullopt);
        const std::size_t line = explained.find("  program: ");
        return line == std::string::npos ? explained : explained.substr(line, explained.find('\n', line) - line);
    };
    {
        ToolkitSettingsScope settings{
            ToolkitSettings{.project_dir = utf8_of(named), .tool_paths = {{"VESK_BINARY", "/settings/vesk"}}}};
        EXPECT_EQ(project_dir(), named);
        EXPECT_EQ(golden_dir(), named / "tests" / "golden" / "vesk");
        EXPECT_EQ(default_tool_path(), named / "target" / "debug" / ("vesk" + suffix));
        EXPECT_EQ(resolve_tool_path(), fs::path("/settings/vesk"));
        // Neither the named directory nor the profile's exists, yet no advice is due: a directory
        // named in the settings is enough to silence it.
        EXPECT_EQ(project_dir_advice(), std::nullopt);
        EXPECT_EQ(origin_line("/settings/vesk"), "  program: /settings/vesk, named by VESK_BINARY, does not exist");
        // VESK_BINARY holds exactly this path in the environment, but the settings name another,
        // so the path must not be credited to the variable.
        EXPECT_EQ(origin_line("/environment/vesk"), "  program: /environment/vesk does not exist");
    }
    {
        // The braces end the first scope before this one is installed, so nothing of the earlier
        // directory or tool path carries over.
        ToolkitSettingsScope settings{ToolkitSettings{}};
        const fs::path tool = gone / "target" / "debug" / ("vesk" + suffix);
        EXPECT_EQ(project_dir(), gone);
        EXPECT_EQ(resolve_tool_path(), tool);
        EXPECT_EQ(project_dir_advice(),
                  "GOLDEN_EXPLAIN: the project directory compiled into this suite, " + utf8_of(gone) +
                      ", does not exist; for a build that was moved or copied, set GOLDEN_PROJECT_DIR to the "
                      "project directory (the one that holds tests/golden/vesk)\n");
        EXPECT_EQ(origin_line("/environment/vesk"), "  program: /environment/vesk does not exist");
        // With no tool path in the settings, the tool below the profile's directory is the one in
        // use and is labelled as the default.
        EXPECT_EQ(origin_line(utf8_of(tool)), "  program: " + utf8_of(tool) + ", the default tool path, does not exist");
    }
}

}  // namespace
}  // namespace golden::suite
