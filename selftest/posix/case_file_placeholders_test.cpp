// A case file's [CWD] and [HOME] stand for every spelling of the sandbox's
// paths, also the one with the links of the temporary directory resolved,
// which is how a tool that asks the system for its directory prints it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "golden/case_files/case_file_runner.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::case_files {
namespace {

namespace fs = std::filesystem;

TEST(CaseFilePlaceholders, TheSandboxIsRecognisedThroughALinkedTemporaryDirectory) {
    suite::SandboxHome scratch = check_ok(suite::create_temporary_directory());
    fs::create_directory(scratch.path() / "real");
    fs::create_directory_symlink(scratch.path() / "real", scratch.path() / "linked");
    suite::ToolkitSettingsScope no_modes{suite::ToolkitSettings{}};
    const std::string fake = "'" + suite::testing::fake_tool_path().string() + "'";
    struct Row {
        std::string actions;   // the fake tool's
        std::string expected;  // what the case file records for its output
    };
    // The tool prints its working directory as the system reports it, links
    // resolved, and HOME as it was given, through the link: the first row's
    // output names the sandbox only in its resolved spelling.
    const Row rows[] = {
        {"cwd", "> [CWD]\n"},
        {"cwd 'out ${HOME}\\n'", "> [CWD]\n> [HOME]\n"},
    };
    suite::testing::ScopedEnvironmentVariable tmpdir("TMPDIR", (scratch.path() / "linked").string());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.actions);
        const fs::path file = scratch.path() / "placeholders.case";
        std::ofstream(file, std::ios::binary) << "$ " << fake << " " << row.actions << "\n" << row.expected << "? 0\n";
        const auto failure = suite::testing::failure_message_of([&] { run_case_file(file); });
        EXPECT_EQ(failure, std::nullopt);
    }
}

}  // namespace
}  // namespace golden::case_files
