// The settings read from environment variables once, when a run starts: the
// runner's (explain mode, the slowest cases, the output limit, the case
// stack) and the toolkit's (the developer modes and the time limits). Code
// below the start takes the values; an unusable value is one error line.
#include "runner/cli/environment_settings.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "golden/child_process.hpp"
#include "golden/exit_status.hpp"
#include "golden/suite_profile.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden_build_paths.hpp"
#include "runner/base/lossy_text.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden {
namespace {

using namespace std::chrono_literals;

// Sets the variables in list order. The initializer_list in each table row owns no elements: they
// live as long as the braced local array of rows, so the rows must stay such an array. Rows copied
// into a vector would be left pointing at arrays that are gone.
Environment environment_of(std::initializer_list<std::pair<const char*, const char*>> variables) {
    Environment environment;
    for (const auto& [name, value] : variables) environment.set(name, value);
    return environment;
}

TEST(EnvironmentSettings, UsableValuesBecomeTheRunnersSettings) {
    struct Row {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        bool explain;
        std::size_t slowest;
        std::size_t output_limit;
        std::optional<std::size_t> min_stack;
    };
    // An empty number counts as unset: GOLDEN_SLOWEST gives 0 and GOLDEN_OUTPUT_LIMIT the default.
    // A leading plus is accepted, so `+2` reads as 2. TEST_MIN_STACK is the lenient one: `lots`
    // leaves min_stack without a value and the read still succeeds. For GOLDEN_EXPLAIN, `0` is off
    // and `yes` is as good as `1`.
    const Row rows[] = {
        {{}, false, 0, kDefaultOutputLimit, std::nullopt},
        {{{"GOLDEN_EXPLAIN", "1"}, {"GOLDEN_SLOWEST", "3"}, {"GOLDEN_OUTPUT_LIMIT", "100"}, {"TEST_MIN_STACK", "65536"}},
         true, 3, 100, 65536},
        {{{"GOLDEN_EXPLAIN", "0"}, {"GOLDEN_SLOWEST", ""}, {"GOLDEN_OUTPUT_LIMIT", ""}}, false, 0, kDefaultOutputLimit,
         std::nullopt},
        {{{"GOLDEN_EXPLAIN", "yes"}, {"GOLDEN_SLOWEST", "+2"}, {"TEST_MIN_STACK", "lots"}}, true, 2, kDefaultOutputLimit,
         std::nullopt},
    };
    for (const Row& row : rows) {
        auto settings = read_environment_settings(environment_of(row.variables));
        // Stops the test with the error text as its message, since the lines below need a value to
        // look at.
        ASSERT_TRUE(settings.ok()) << settings.error();
        EXPECT_EQ(settings.value().explain, row.explain);
        EXPECT_EQ(settings.value().slowest, row.slowest);
        EXPECT_EQ(settings.value().output_limit, row.output_limit);
        EXPECT_EQ(settings.value().min_stack, row.min_stack);
    }
}

// Through the executable: an unusable value stops a run and a listing
// before anything is written, with one line naming the variable and the
// value, and status 101.
TEST(EnvironmentSettings, AnUnusableValueIsOneErrorLine) {
    struct Row {
        const char* variable;
        const char* value;
        std::string error;
    };
    // Zero, a word and a negative number are refused alike. The long value has 23 digits, more
    // than 64 bits can hold, and must be refused rather than wrapped or cut to the largest number.
    // `1k` shows that a number followed by other characters is not read as 1. The output limit's
    // message also says what is counted.
    const Row rows[] = {
        {"GOLDEN_SLOWEST", "0", "error: GOLDEN_SLOWEST is `0`, should be a positive integer.\n"},
        {"GOLDEN_SLOWEST", "x", "error: GOLDEN_SLOWEST is `x`, should be a positive integer.\n"},
        {"GOLDEN_SLOWEST", "-1", "error: GOLDEN_SLOWEST is `-1`, should be a positive integer.\n"},
        {"GOLDEN_SLOWEST", "99999999999999999999999",
         "error: GOLDEN_SLOWEST is `99999999999999999999999`, should be a positive integer.\n"},
        {"GOLDEN_OUTPUT_LIMIT", "0",
         "error: GOLDEN_OUTPUT_LIMIT is `0`, should be a positive integer (bytes shown of each output stream).\n"},
        {"GOLDEN_OUTPUT_LIMIT", "x",
         "error: GOLDEN_OUTPUT_LIMIT is `x`, should be a positive integer (bytes shown of each output stream).\n"},
        {"GOLDEN_OUTPUT_LIMIT", "1k",
         "error: GOLDEN_OUTPUT_LIMIT is `1k`, should be a positive integer (bytes shown of each output stream).\n"},
    };
    for (const Row& row : rows) {
        // The first mode names one case to run and the second asks for the listing. Both get the
        // same expectations, so the settings have to be read before the two paths part.
        for (const char* mode : {"passing::quiet", "--list"}) {
            SCOPED_TRACE(std::string(row.variable) + "=" + row.value + " " + mode);
            // A child process is needed because the exit status and the two streams are what is
            // tested. The variable is given to the child alone, so this process's environment
            // stays as it was.
            auto ran = suite::run_captured(
                suite::Command{std::string(GOLDEN_BINARY_DIR) + "/golden_fixture" + GOLDEN_EXECUTABLE_SUFFIX,
                               {"--exact", mode},
                               {{row.variable, row.value}}});
            // This holds even though the program exits with 101, so the status is a separate
            // check.
            ASSERT_TRUE(ran.ok());
            EXPECT_EQ(suite::exit_code_of(ran.value()), 101);
            EXPECT_EQ(suite::bytes_text(ran.value().stdout_bytes), "");
            EXPECT_EQ(suite::bytes_text(ran.value().stderr_bytes), row.error);
        }
    }
}

}  // namespace

namespace suite {
namespace {

TEST(ToolkitSettings, UsableValuesBecomeTheToolkitsSettings) {
    // The profile tells the reader which variable carries the suite's own time limit, so it must
    // be in place before the settings are read. It holds until the test ends.
    testing::ScopedSuiteProfile profile{SuiteProfile{.time_limit_variable = "TOOL_TIMEOUT"}};
    struct Row {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        bool approve;
        bool explain;
        std::map<std::string, std::chrono::nanoseconds, std::less<>> time_limits;
    };
    // An empty GOLDEN_EXPLAIN turns explain mode on here, and only the `0` row turns it off. Time
    // limits are decimal seconds kept as exact durations: `2.5` becomes 2500ms and `0.001` becomes
    // 1ms. A variable that is not set has no entry in the map, not a zero one.
    const Row rows[] = {
        {{}, false, false, {}},
        {{{"GOLDEN_APPROVE", "1"}, {"GOLDEN_EXPLAIN", "0"}}, true, false, {}},
        {{{"GOLDEN_APPROVE", "0"}, {"GOLDEN_EXPLAIN", ""}}, false, true, {}},
        {{{"TOOL_TIMEOUT", "2.5"}, {"GOLDEN_CASE_TIMEOUT", "30"}, {"GOLDEN_COMMAND_TIMEOUT", "0.001"}},
         false,
         false,
         {{"TOOL_TIMEOUT", 2500ms}, {"GOLDEN_CASE_TIMEOUT", 30s}, {"GOLDEN_COMMAND_TIMEOUT", 1ms}}},
        // Another suite's variable is no setting of this one.
        {{{"VESK_TIMEOUT", "7"}}, false, false, {}},
    };
    for (const Row& row : rows) {
        auto settings = read_toolkit_settings(environment_of(row.variables));
        ASSERT_TRUE(settings.ok()) << settings.error();
        EXPECT_EQ(settings.value().approve, row.approve);
        EXPECT_EQ(settings.value().explain, row.explain);
        // Compares the whole map, so an entry for a variable outside the profile would fail the
        // row too.
        EXPECT_EQ(settings.value().time_limits, row.time_limits);
    }
}

TEST(ToolkitSettings, AnUnusableTimeLimitNamesTheVariableAndTheValue) {
    testing::ScopedSuiteProfile profile{SuiteProfile{.time_limit_variable = "TOOL_TIMEOUT"}};
    // Unlike the runner's numbers, an empty time limit is an error and not the same as unset. The
    // last value starts with a usable digit but ends in a byte that is not UTF-8, so the whole
    // value is refused.
    const std::pair<const char*, const char*> rows[] = {
        {"TOOL_TIMEOUT", "soon"},         {"GOLDEN_CASE_TIMEOUT", "0"},   {"GOLDEN_COMMAND_TIMEOUT", "-1"},
        {"GOLDEN_COMMAND_TIMEOUT", ""},   {"TOOL_TIMEOUT", "2\xff"},
    };
    for (const auto& [variable, value] : rows) {
        // One variable is set at a time, so the name in the message can come from nowhere else.
        auto settings = read_toolkit_settings(environment_of({{variable, value}}));
        ASSERT_FALSE(settings.ok()) << variable << "=" << value;
        // The expected text passes through lossy_text as well, because the raw byte cannot stand
        // in a text message. The row therefore checks that the value is shown in that form, not
        // which replacement is used.
        EXPECT_EQ(settings.error(), std::string(variable) +
                                        " should be a number of seconds greater than 0, such as 30 or 2.5, got `" +
                                        lossy_text(value) + "`");
    }
}

// The paths among the settings: GOLDEN_PROJECT_DIR as it is set (empty too),
// and the path variables of the profile's tools, no other suite's.
TEST(ToolkitSettings, ThePathsAreTheProjectDirectoryAndTheProfilesToolPathVariables) {
    // Only `counter` names a path variable. `plain` has none, so it can never add an entry to
    // tool_paths.
    testing::ScopedSuiteProfile profile{SuiteProfile{
        .tools = {ToolProgram{"counter", "build/counter", "COUNTER_BINARY"}, ToolProgram{"plain", "build/plain"}}}};
    struct Row {
        std::initializer_list<std::pair<const char*, const char*>> variables;
        std::optional<std::string> project_dir;
        std::map<std::string, std::string, std::less<>> tool_paths;
    };
    // Unset and empty stay apart: without GOLDEN_PROJECT_DIR there is no value, while an empty one
    // is kept as an empty string. The same goes for the tool path, where an empty variable still
    // makes an entry.
    const Row rows[] = {
        {{}, std::nullopt, {}},
        {{{"GOLDEN_PROJECT_DIR", "/moved"}, {"COUNTER_BINARY", "/other/counter"}},
         "/moved",
         {{"COUNTER_BINARY", "/other/counter"}}},
        {{{"GOLDEN_PROJECT_DIR", ""}, {"COUNTER_BINARY", ""}}, "", {{"COUNTER_BINARY", ""}}},
        // Another suite's variable is no setting of this one.
        {{{"VESK_BINARY", "/other/vesk"}}, std::nullopt, {}},
    };
    for (const Row& row : rows) {
        auto settings = read_toolkit_settings(environment_of(row.variables));
        ASSERT_TRUE(settings.ok()) << settings.error();
        EXPECT_EQ(settings.value().project_dir, row.project_dir);
        EXPECT_EQ(settings.value().tool_paths, row.tool_paths);
    }
}

// What a scope installs is what the toolkit sees, and the settings before it
// come back when it ends.
TEST(ToolkitSettings, AScopeInstallsValuesAndPutsBackThePreviousOnes) {
    ToolkitSettingsScope outer{ToolkitSettings{.approve = true}};
    {
        // A scope given a complete ToolkitSettings replaces everything. Approve is not named here,
        // so it falls back to false instead of carrying over from the outer scope.
        ToolkitSettingsScope inner{ToolkitSettings{.explain = true, .time_limits = {{"GOLDEN_CASE_TIMEOUT", 5s}}}};
        EXPECT_FALSE(toolkit_settings().approve);
        EXPECT_TRUE(toolkit_settings().explain);
        EXPECT_EQ(toolkit_settings().time_limit("GOLDEN_CASE_TIMEOUT"), std::optional<std::chrono::nanoseconds>(5s));
    }
    // The inner scope ended at the brace above, which brings approve back and drops both explain
    // and the time limit.
    EXPECT_TRUE(toolkit_settings().approve);
    EXPECT_FALSE(toolkit_settings().explain);
    EXPECT_EQ(toolkit_settings().time_limit("GOLDEN_CASE_TIMEOUT"), std::nullopt);
}

// Scopes that each change one setting keep the others in force, whichever
// way they nest, and each puts back what was in force before it.
TEST(ToolkitSettings, ScopesThatChangeOneSettingKeepTheOthers) {
    ToolkitSettingsScope outer{ToolkitSettings{.approve = true, .time_limits = {{"GOLDEN_CASE_TIMEOUT", 5s}}}};
    {
        // These three scopes are given a change to apply, not a complete value. Each starts from
        // the settings in force, so approve and the 5s limit of the outer scope survive all three.
        ToolkitSettingsScope tool{testing::tool_path_setting("VESK_BINARY", "/fake/vesk")};
        ToolkitSettingsScope explain{[](ToolkitSettings& settings) { settings.explain = true; }};
        ToolkitSettingsScope project{testing::project_dir_setting("/moved")};
        EXPECT_TRUE(toolkit_settings().approve);
        EXPECT_TRUE(toolkit_settings().explain);
        EXPECT_EQ(toolkit_settings().time_limit("GOLDEN_CASE_TIMEOUT"), std::optional<std::chrono::nanoseconds>(5s));
        EXPECT_EQ(toolkit_settings().tool_path_named_by("VESK_BINARY"), "/fake/vesk");
        EXPECT_EQ(toolkit_settings().project_dir, "/moved");
        {
            // Passing no value removes the tool path for this scope, and the other settings stay
            // as they are.
            ToolkitSettingsScope no_tool{testing::tool_path_setting("VESK_BINARY", std::nullopt)};
            EXPECT_EQ(toolkit_settings().tool_path_named_by("VESK_BINARY"), std::nullopt);
            EXPECT_TRUE(toolkit_settings().explain);
        }
        EXPECT_EQ(toolkit_settings().tool_path_named_by("VESK_BINARY"), "/fake/vesk");
    }
    // Locals end in reverse order, so project, explain and tool are undone one after the other,
    // leaving just what the outer scope installed.
    EXPECT_TRUE(toolkit_settings().approve);
    EXPECT_FALSE(toolkit_settings().explain);
    EXPECT_EQ(toolkit_settings().tool_path_named_by("VESK_BINARY"), std::nullopt);
    EXPECT_EQ(toolkit_settings().project_dir, std::nullopt);
}

}  // namespace
}  // namespace suite
}  // namespace golden
