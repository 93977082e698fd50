// A suite's profile decides what the toolkit does with its commands: which
// program a case file's word names, the environment and the home every
// command gets, and whose time limit applies. Another project's profile gets
// nothing of golden_vesk's (its variables, its .claude settings, its tool).
#include "golden/suite_profile.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>

#include "golden/case_files/case_file_runner.hpp"
#include "golden/golden_files.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/tool_launcher.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/values/utf8_path.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::ScopedEnvironmentVariable;
using testing::ScopedSuiteProfile;

std::vector<std::pair<std::string, std::string>> entries(const Command& command) {
    std::vector<std::pair<std::string, std::string>> result;
    for (const EnvironmentEntry& entry : command.env) result.emplace_back(entry.name, entry.value);
    return result;
}

std::vector<fs::path> entries_of(const fs::path& directory) {
    std::vector<fs::path> found{fs::directory_iterator(directory), fs::directory_iterator()};
    std::sort(found.begin(), found.end());
    return found;
}

// A project of its own: the word `counter` is the fake tool, commands get
// HOME and COUNTER_DATA, homes get a .counterrc, COUNTER_TIMEOUT limits it.
class OtherProjectProfile : public ::testing::Test {
protected:
    static SuiteProfile counter_profile(const fs::path& project) {
        SuiteProfile profile;
        profile.project_dir = project;
        profile.tools = {ToolProgram{"counter", testing::fake_tool_path()}};
        profile.environment = [](const fs::path& home) {
            return std::vector<EnvironmentEntry>{{"HOME", utf8_of(home)}, {"COUNTER_DATA", utf8_of(home / "data")}};
        };
        profile.prepare_home = [](const fs::path& home) {
            return write_sandbox_file(home / ".counterrc", "start=1\n");
        };
        profile.time_limit_variable = "COUNTER_TIMEOUT";
        profile.golden_dir = "expected";
        return profile;
    }

    SandboxHome project_ = check_ok(create_temporary_directory());
    ScopedSuiteProfile profile_{counter_profile(project_.path())};
    // golden_vesk's settings among them, to show that they do not reach this profile's commands.
    ToolkitSettingsScope settings_{ToolkitSettings{
        .time_limits = {{"VESK_TIMEOUT", std::chrono::seconds(7)}, {"COUNTER_TIMEOUT", std::chrono::milliseconds(2500)}},
        .tool_paths = {{"VESK_BINARY", "/elsewhere/vesk"}}}};
};

TEST_F(OtherProjectProfile, TheDescribedWordRunsItsToolOtherWordsTheSearchPathWithTheProfilesEnvironment) {
    SandboxHome home = make_sandbox_home();
    const std::string h = utf8_of(home.path());
    const std::vector<std::pair<std::string, std::string>> environment = {{"HOME", h},
                                                                          {"COUNTER_DATA", utf8_of(home.path() / "data")}};

    const Command counter = sandbox_command("counter", home.path());
    EXPECT_EQ(counter.program, utf8_of(testing::fake_tool_path()));
    EXPECT_EQ(entries(counter), environment);
    EXPECT_EQ(counter.time_limit, std::chrono::milliseconds(2500));
    EXPECT_EQ(counter.time_limit_source, "COUNTER_TIMEOUT");

    // A program the profile does not describe, `vesk` among them, is looked
    // up on the search path and gets no tool's time limit.
    for (const char* word : {"sleep", "vesk"}) {
        const Command other = sandbox_command(word, home.path());
        EXPECT_EQ(other.program, word);
        EXPECT_EQ(entries(other), environment) << word;
        EXPECT_EQ(other.time_limit, std::nullopt) << word;
    }

    // The home holds what the profile prepares and nothing else: no .claude.
    EXPECT_EQ(entries_of(home.path()), std::vector<fs::path>{home.path() / ".counterrc"});
    EXPECT_EQ(testing::read_text(home.path() / ".counterrc"), "start=1\n");
    EXPECT_EQ(golden_dir(), project_.path() / "expected");
}

TEST_F(OtherProjectProfile, ACaseFileRunsTheDescribedToolWithoutAnyOfVesksVariables) {
    // The child prints its arguments and what it sees of the variables
    // golden_vesk sets; the fake tool prints an unset variable as nothing.
    ScopedEnvironmentVariable vesk("VESK", std::nullopt);
    ScopedEnvironmentVariable live("LIVE", std::nullopt);
    ScopedEnvironmentVariable zeb_home("ZEB_HOME", std::nullopt);
    ScopedEnvironmentVariable actions(
        "FAKE_TOOL_ACTIONS", testing::fake_actions({"out args=${*}\\x20data=${COUNTER_DATA}\\n",
                                                    "out vesk=${VESK}\\x20live=${LIVE}\\x20zeb=${ZEB_HOME}\\n"}));
    const fs::path file = project_.path() / "counts.case";
    std::ofstream(file, std::ios::binary) << "$ counter add 3\n"
                                             "> args=add 3 data=[..]data\n"
                                             "> vesk= live= zeb=\n"
                                             "? 0\n";
    EXPECT_EQ(testing::failure_message_of([&] { case_files::run_case_file(file); }), std::nullopt);
}

TEST(EmptyProfile, CommandsGetHomeAloneAndHomesStayEmpty) {
    ScopedSuiteProfile none{SuiteProfile{}};
    ToolkitSettingsScope no_limits{ToolkitSettings{}};
    SandboxHome home = make_sandbox_home();
    EXPECT_TRUE(entries_of(home.path()).empty());
    const Command command = sandbox_command("vesk", home.path());
    EXPECT_EQ(command.program, "vesk");
    EXPECT_EQ(entries(command), (std::vector<std::pair<std::string, std::string>>{{"HOME", utf8_of(home.path())}}));
    EXPECT_EQ(command.time_limit, std::nullopt);
    // Advice for a missing golden file names no suite to run.
    const fs::path missing = home.path() / "gone.exitcode";
    EXPECT_EQ(missing_golden_advice(missing, "gone"), missing_golden_advice(missing));
}

TEST_F(OtherProjectProfile, APreparationErrorFailsTheCaseNamingTheFile) {
    ScopedSuiteProfile broken{[] {
        SuiteProfile profile;
        profile.prepare_home = [](const fs::path& home) {
            std::ofstream(home / "taken") << "x";
            return write_sandbox_file(home / "taken" / "settings", "{}");
        };
        return profile;
    }()};
    auto message = testing::failure_message_of([] { make_sandbox_home(); });
    ASSERT_TRUE(message.has_value());
    EXPECT_NE(message->find("cannot create the directory "), std::string::npos) << *message;
    EXPECT_NE(message->find("taken"), std::string::npos) << *message;
}

}  // namespace
}  // namespace golden::suite
