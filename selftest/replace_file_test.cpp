// replace_file: the whole new content or the old one, never a part, and no
// temporary file left behind.
#include "runner/platform/replace_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "runner/platform/process_liveness.hpp"

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"

namespace golden::suite {
namespace {

using platform::replace_file;

namespace fs = std::filesystem;
using testing::read_text;

// Checks replace_file and the cleanup of leftover temporaries by what a real directory holds
// afterwards. A test gets its own scratch directory from the fixture, calls the function, then
// looks at the returned status, the target's bytes and the listing from entries_of. Comparing the
// whole listing is what catches a stray temporary, which a look at the target alone would miss.
// The names are sorted because directory iteration has no fixed order.
std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFile : public ::testing::Test {
protected:
    // The framework builds a new fixture object for each test, so files left by one test cannot
    // appear in the listing of another.
    SandboxHome dir_ = check_ok(create_temporary_directory());
};

TEST_F(ReplaceFile, CreatesANewFileWithExactlyTheBytes) {
    const fs::path file = dir_.path() / "new.stdout";
    // The length is given because construction from the bare literal would stop at the embedded
    // zero. 38 is the 37 written characters plus the literal's own terminator, so the content also
    // ends in a zero byte.
    const std::string bytes("no final line feed\r\n\0 and a zero byte", 38);
    EXPECT_TRUE(replace_file(file, bytes).ok());
    EXPECT_EQ(read_text(file), bytes);
    EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"new.stdout"}));
}

// That the replaced file keeps its permission bits is tested in
// selftest/posix/replace_file_permissions_test.cpp.
TEST_F(ReplaceFile, ReplacesAnExistingFile) {
    const fs::path file = dir_.path() / "old.exitcode";
    // The unnamed stream is destroyed at the end of this statement, so the old content is flushed
    // and closed before replace_file runs.
    std::ofstream(file) << "0\n";
    EXPECT_TRUE(replace_file(file, "3\n").ok());
    EXPECT_EQ(read_text(file), "3\n");
    EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"old.exitcode"}));
}

TEST_F(ReplaceFile, AMissingDirectoryIsAnErrorAndCreatesNothing) {
    IoStatus status = replace_file(dir_.path() / "no-such-dir" / "file", "x");
    ASSERT_TRUE(status.failed());
    EXPECT_EQ(status.error().kind, IoErrorKind::NotFound);
    EXPECT_TRUE(entries_of(dir_.path()).empty());
}

TEST_F(ReplaceFile, AFailedRenameLeavesTheTargetAsItWasAndNoTemporaryFile) {
    // A non-empty directory cannot be replaced by a file.
    const fs::path target = dir_.path() / "occupied";
    fs::create_directories(target / "inside");
    // The listing below must hold the target alone, so the new content may not stay behind under a
    // temporary name once the call has failed.
    EXPECT_TRUE(replace_file(target, "new content").failed());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"occupied"}));
}

TEST(ReplaceFileTemporaries, AreRecognisedByTheirWholeName) {
    struct Row {
        std::string_view name;
        std::optional<std::uint64_t> writer;
    };
    // An accepted name is a dot, a file name, ".tmp-", the writer's process id, a dash and a
    // number. The last mark counts: ".a.tmp-1-2.tmp-99-3" is a temporary of "a.tmp-1-2" written by
    // 99. The long row of nines does not fit in 64 bits and gives no writer instead of a wrapped
    // number.
    const Row rows[] = {
        {".setup.exitcode.tmp-1234-0", 1234},
        {".list_empty.stdout.tmp-7-12", 7},
        {".a.tmp-1-2.tmp-99-3", 99},
        {"setup.exitcode.tmp-1234-0", std::nullopt},  // no leading dot
        {".tmp-1234-0", std::nullopt},                // no file name before the mark
        {".setup.exitcode.tmp-1234", std::nullopt},
        {".setup.exitcode.tmp-1234-", std::nullopt},
        {".setup.exitcode.tmp--0", std::nullopt},
        {".setup.exitcode.tmp-12a4-0", std::nullopt},
        {".setup.exitcode.tmp-1234-0.bak", std::nullopt},
        {".setup.exitcode.tmp-99999999999999999999999-0", std::nullopt},
        {".setup.exitcode", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(platform::temporary_writer_of(row.name), row.writer) << row.name;
}

// Only temporaries of a writer that has ended go; this process's own (a
// rewrite on another case thread) and every other file stay.
TEST_F(ReplaceFile, AbandonedTemporariesAreRemovedAndNothingElse) {
    const std::string live = std::to_string(platform::current_process_id());
    // Beyond the largest process id the system hands out.
    const std::string ended = "2147483646";
    // One name for each reason to stay: its writer still runs, it is an ordinary file, its writer
    // is not a number, it lacks the leading dot.
    const std::vector<std::string> kept = {
        ".setup.exitcode.tmp-" + live + "-0", "setup.exitcode", ".setup.exitcode.tmp-x-0", "notes.tmp-" + ended + "-1",
    };
    const std::vector<std::string> abandoned = {".setup.exitcode.tmp-" + ended + "-0",
                                                ".list_empty.stdout.tmp-" + ended + "-4"};
    for (const auto& names : {kept, abandoned}) {
        for (const std::string& name : names) std::ofstream(dir_.path() / name) << "partial";
    }
    // A directory is never removed, whatever its name.
    fs::create_directory(dir_.path() / (".x.tmp-" + ended + "-9"));

    auto removed = platform::remove_abandoned_temporaries(dir_.path());
    ASSERT_TRUE(removed.ok()) << describe(removed.error());
    std::vector<std::string> removed_names;
    for (const fs::path& file : removed.value()) removed_names.push_back(file.filename().string());
    // Both lists are sorted before they are compared, so the test does not depend on the order in
    // which the files were removed.
    std::sort(removed_names.begin(), removed_names.end());
    std::vector<std::string> expected_removed = abandoned;
    std::sort(expected_removed.begin(), expected_removed.end());
    EXPECT_EQ(removed_names, expected_removed);

    std::vector<std::string> left = kept;
    // The directory's name matches the pattern and its writer has ended, so it stays purely
    // because it is not a file.
    left.push_back(".x.tmp-" + ended + "-9");
    std::sort(left.begin(), left.end());
    EXPECT_EQ(entries_of(dir_.path()), left);
}

TEST_F(ReplaceFile, LookingForTemporariesInAMissingDirectoryIsNotFound) {
    auto removed = platform::remove_abandoned_temporaries(dir_.path() / "missing");
    // A missing directory is reported as an error, not as an empty list of removed files.
    ASSERT_FALSE(removed.ok());
    EXPECT_EQ(removed.error().kind, IoErrorKind::NotFound);
}

}  // namespace
}  // namespace golden::suite
