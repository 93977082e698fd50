// Case files where only POSIX systems can make the situation: names ending in
// ".case" that are links to nothing, link loops or fifos fail a case of their
// own instead of dropping out of the run, and commands ended by a signal are
// recorded and matched by the signal's name.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "golden/case_files/case_file_runner.hpp"
#include "golden/sandbox_home.hpp"
#include "golden/toolkit_settings.hpp"
#include "runner/capture/thread_identity.hpp"
#include "selftest/suite_test_support.hpp"

namespace golden::case_files {
namespace {

namespace fs = std::filesystem;
using suite::testing::failure_message_of;
using suite::testing::read_text;
using suite::testing::ScopedEnvironmentVariable;

// Builds case files, links and a fifo in a temporary directory, runs them through the case file
// runner and checks the failure message, or that there is none. The first test goes through the
// installed list, where the current thread's name picks the case; the others hand a path to
// run_case_file. Whether a run compares or rewrites depends on the ToolkitSettingsScope in force,
// so the place where such a scope begins and ends is part of each test.
bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The quotes keep a path with spaces one word of the case file's command line.
std::string fake() { return "'" + suite::testing::fake_tool_path().string() + "'"; }

TEST(CaseFileEntries, ANameThatIsNoRegularFileFailsItsCaseSayingWhy) {
    suite::SandboxHome scratch = check_ok(suite::create_temporary_directory());
    const fs::path dir = scratch.path();
    // The unnamed stream is destroyed at the end of the statement, so the file is written and
    // closed before anything reads it.
    std::ofstream(dir / "real.case") << "$ " << fake() << "\n? 0\n";
    fs::create_symlink(dir / "real.case", dir / "linked.case");
    fs::create_symlink(dir / "nowhere", dir / "dangling.case");
    // The link names itself, so following it never reaches a file.
    fs::create_symlink(dir / "loop.case", dir / "loop.case");
    // Opening a fifo for reading waits for a writer and none comes here, so a runner that simply
    // opened it would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.case").c_str(), 0600), 0);

    auto found = find_case_files(dir);
    ASSERT_TRUE(found.ok()) << found.error();
    struct Row {
        std::string name;
        std::string problem;
    };
    // The rows stand in order of name because they are compared by index with the list found.
    const std::vector<Row> rows = {
        {"golden_file_dangling", "a symbolic link to nothing (dangling)"},
        {"golden_file_fifo", "a fifo, not a regular file"},
        {"golden_file_linked", ""},
        {"golden_file_loop", "a symbolic link loop"},
        {"golden_file_real", ""},
    };
    ASSERT_EQ(case_file_count(found.value()), rows.size());
    // run_named_case_file takes no argument: it needs the list installed first and then the
    // thread's name set to the case's name.
    install_case_files(found.value());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(case_file_name(found.value(), i), rows[i].name);
        EXPECT_EQ(case_file_problem(found.value(), i), rows[i].problem) << rows[i].name;
        set_current_thread_name(rows[i].name);
        auto ran = failure_message_of([] { run_named_case_file(); });
        if (rows[i].problem.empty()) {
            EXPECT_EQ(ran, std::nullopt) << rows[i].name;
        } else {
            ASSERT_TRUE(ran) << rows[i].name;
            // The prefix "golden_file_" has 12 characters, so golden_file_fifo must be reported as
            // "fifo.case is a fifo, not a regular file".
            EXPECT_TRUE(contains(*ran, rows[i].name.substr(12) + ".case is " + rows[i].problem)) << *ran;
        }
    }
    // The thread's name and the installed list outlive this test, so both are put back for the
    // tests that follow in the same process.
    clear_current_thread_name();
    install_case_files({});
}

TEST(CaseFileEntries, ASignalIsRecordedAndMatchedByItsName) {
    suite::ToolkitSettingsScope no_approve{suite::ToolkitSettings{}};
    suite::SandboxHome scratch = check_ok(suite::create_temporary_directory());
    const fs::path killed = scratch.path() / "killed.case";
    const std::string command = "$ " + fake() + " 'signal 9'\n";
    std::ofstream(killed) << command;
    {
        // Approve mode lasts only to the closing brace. The file has no status line yet, so this
        // run records one, and the run after the block has to match it.
        suite::ToolkitSettingsScope approve{suite::ToolkitSettings{.approve = true}};
        EXPECT_EQ(failure_message_of([&] { run_case_file(killed); }), std::nullopt);
    }
    EXPECT_EQ(read_text(killed), command + "? SIGKILL\n");
    EXPECT_EQ(failure_message_of([&] { run_case_file(killed); }), std::nullopt);

    std::ofstream(killed, std::ios::trunc) << command << "? SIGABRT\n";
    auto failed = failure_message_of([&] { run_case_file(killed); });
    ASSERT_TRUE(failed);
    EXPECT_TRUE(contains(*failed, "exit code: expected SIGABRT, got SIGKILL (the command was ended by a signal)"))
        << *failed;
    // The old way of writing it accepts any signal, and stays as written.
    std::ofstream(killed, std::ios::trunc) << command << "? -1\n";
    EXPECT_EQ(failure_message_of([&] { run_case_file(killed); }), std::nullopt);
}

// Approving writes through a link to the file it names and leaves a
// read-only file alone, with an error naming it.
TEST(CaseFileEntries, ApproveWritesThroughALinkAndRefusesAReadOnlyFile) {
    suite::ToolkitSettingsScope approve{suite::ToolkitSettings{.approve = true}};
    suite::SandboxHome scratch = check_ok(suite::create_temporary_directory());
    const fs::path dir = scratch.path();
    const std::string command = "$ " + fake() + " 'out hi\\n'\n";
    fs::create_directory(dir / "kept");
    std::ofstream(dir / "kept" / "target.case") << command;
    // A relative target is resolved from the directory that holds the link, not from the working
    // directory.
    fs::create_symlink("kept/target.case", dir / "linked.case");
    EXPECT_EQ(failure_message_of([&] { run_case_file(dir / "linked.case"); }), std::nullopt);
    // symlink_status looks at the link itself, so this fails if approving had put a regular file
    // in the link's place.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dir / "linked.case")));
    EXPECT_EQ(read_text(dir / "kept" / "target.case"), command + "> hi\n? 0\n");

    const fs::path locked = dir / "locked.case";
    std::ofstream(locked) << command;
    // Without options the call replaces the permissions, which leaves no write bit.
    fs::permissions(locked, fs::perms::owner_read | fs::perms::group_read);
    auto refused = failure_message_of([&] { run_case_file(locked); });
    ASSERT_TRUE(refused);
    EXPECT_TRUE(contains(*refused, "GOLDEN_APPROVE will not rewrite " + locked.string() + ": the file is read-only"))
        << *refused;
    EXPECT_EQ(read_text(locked), command);
    // Adds the owner's write bit and keeps the read bits.
    fs::permissions(locked, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace golden::case_files
