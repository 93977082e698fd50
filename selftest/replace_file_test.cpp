// replace_file: the whole new content or the old one, never a part, and no
// temporary file left behind.
#include "runner/platform/replace_file.hpp"

#include <gtest/gtest.h>

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"

namespace golden::suite {
namespace {

using platform::replace_file;

namespace fs = std::filesystem;
using testing::read_text;

std::vector<std::string> entries_of(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class ReplaceFile : public ::testing::Test {
protected:
    SandboxHome dir_ = check_ok(create_temporary_directory());
};

TEST_F(ReplaceFile, CreatesANewFileWithExactlyTheBytes) {
    const fs::path file = dir_.path() / "new.stdout";
    const std::string bytes("no final line feed\r\n\0 and a zero byte", 38);
    EXPECT_TRUE(replace_file(file, bytes).ok());
    EXPECT_EQ(read_text(file), bytes);
    EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"new.stdout"}));
}

// That the replaced file keeps its permission bits is tested in
// selftest/posix/replace_file_permissions_test.cpp.
TEST_F(ReplaceFile, ReplacesAnExistingFile) {
    const fs::path file = dir_.path() / "old.exitcode";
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
    EXPECT_TRUE(replace_file(target, "new content").failed());
    EXPECT_TRUE(fs::is_directory(target / "inside"));
    EXPECT_EQ(entries_of(dir_.path()), (std::vector<std::string>{"occupied"}));
}

}  // namespace
}  // namespace golden::suite
