// replace_file keeps the permission bits of the file it replaces, which only
// POSIX systems have.
#include "runner/platform/replace_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "selftest/suite_test_support.hpp"
#include "golden/sandbox_home.hpp"

namespace golden::suite {
namespace {

using platform::replace_file;

namespace fs = std::filesystem;

TEST(ReplaceFilePermissions, AReplacedFileKeepsItsOwn) {
    SandboxHome dir = check_ok(create_temporary_directory());
    const fs::path file = dir.path() / "old.exitcode";
    std::ofstream(file) << "0\n";
    ASSERT_EQ(::chmod(file.c_str(), 0640), 0);
    EXPECT_TRUE(replace_file(file, "3\n").ok());
    EXPECT_EQ(testing::read_text(file), "3\n");
    EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

}  // namespace
}  // namespace golden::suite
