// A tool that cannot be started keeps its case's fixed message, and explain
// mode adds the tool's path with what is wrong with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "golden/run_explanation.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;
using testing::CaseRun;

// Runs one registered case against three tool paths that cannot be executed, each with explain
// mode off and then on, so six runs in all. The failure message has to be identical in both modes,
// while the captured text carries the path and its defect only when explain is on.
TEST(NamedPaths, AnUnusableToolIsNamedWithWhatIsWrongWithIt) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path missing = scratch.path() / "no-such-vesk";
    const fs::path directory = scratch.path() / "a-directory";
    fs::create_directory(directory);
    // Without any execute bit even root cannot run it.
    const fs::path not_executable = scratch.path() / "not-executable";
    // The script is valid and the temporary stream closes it here, so the mode set next, exactly
    // 0600, is all that stops it from running.
    std::ofstream(not_executable) << "#!/bin/sh\nexit 0\n";
    fs::permissions(not_executable, fs::perms::owner_read | fs::perms::owner_write);
    struct Row {
        fs::path tool;
        std::string error;  // the error's rendering in the fixed message
        std::string defect;
    };
    // The last two rows share EACCES and so the same error text; only the defect tells them apart.
    const Row rows[] = {
        {missing, describe(IoError::from_errno(ENOENT)), "does not exist"},
        {directory, describe(IoError::from_errno(EACCES)), "is a directory"},
        {not_executable, describe(IoError::from_errno(EACCES)), "has no execute permission"},
    };
    for (const Row& row : rows) {
        for (bool explain : {false, true}) {
            SCOPED_TRACE(row.tool.string() + (explain ? ", explained" : ""));
            // Declared inside the loop, so each run gets its own settings, which must exist before
            // the case starts.
            ToolkitSettingsScope settings{
                ToolkitSettings{.explain = explain, .tool_paths = {{"VESK_BINARY", row.tool.string()}}}};
            CaseRun run = testing::run_registered_case("golden_stop_nonexistent");
            EXPECT_FALSE(run.passed);
            EXPECT_EQ(run.message, "failed to run vesk.sh stop nosuchid: " + row.error);
            const std::string named =
                "  program: " + row.tool.string() + ", named by VESK_BINARY, " + row.defect + "\n";
            // Comparing with explain tests both directions: the line must be present when it is
            // true and absent when false.
            EXPECT_EQ(run.captured.find(named) != std::string::npos, explain) << run.captured;
            EXPECT_EQ(run.captured.find("GOLDEN_EXPLAIN: the tool could not be run: " + row.error + "\n") !=
                          std::string::npos,
                      explain)
                << run.captured;
        }
    }
}

}  // namespace
}  // namespace golden::suite
