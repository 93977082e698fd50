// A build whose project directory is elsewhere than the compiled-in one: with
// GOLDEN_PROJECT_DIR naming a copy, a real case reads that copy's golden files
// and runs that copy's tool, whose settings file names it too.
#include <gtest/gtest.h>

#include <fstream>

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

TEST(MovedBuild, ACaseUsesTheGoldenFilesAndToolOfTheNamedProjectDirectory) {
    SandboxHome copy = check_ok(create_temporary_directory());
    const fs::path golden = copy.path() / "tests/golden/vesk";
    fs::create_directories(golden);
    std::ofstream(golden / "list_empty.exitcode") << "7\n";
    std::ofstream(golden / "list_empty.stdout") << "";
    fs::create_directories(copy.path() / "target/debug");
    const fs::path tool = testing::write_script(copy.path() / "target/debug", "vesk",
                                                "cat \"$HOME/.claude/settings.json\"; echo; "
                                                "echo 'No online listeners. Pass --all to include offline.' >&2");

    // GOLDEN_PROJECT_DIR names the copy; VESK_BINARY is unset.
    ToolkitSettingsScope installed{ToolkitSettings{.explain = true, .project_dir = copy.path().string()}};
    testing::CaseRun run = testing::run_registered_case("golden_list_empty");

    EXPECT_FALSE(run.passed);
    EXPECT_EQ(run.message, "assertion `left == right` failed: exit code mismatch for list_empty\n  left: 0\n right: 7");
    const std::string settings = R"({"env":{"VESK":")" + tool.string() + R"(","LIVE":")" + tool.string() + R"( live"})";
    for (const std::string& shown : {"LIVE='" + tool.string() + " live' " + tool.string() + " list\n", "    " + settings,
                                     std::string("the exit code differs from tests/golden/vesk/list_empty.exitcode, "
                                                 "which holds 7\n")}) {
        EXPECT_NE(run.captured.find(shown), std::string::npos) << shown << "\nin:\n" << run.captured;
    }
    // The compiled-in directory exists, so explain mode does not mention it.
    EXPECT_EQ(run.captured.find("compiled into this suite"), std::string::npos) << run.captured;
}

}  // namespace
}  // namespace golden::suite
