// Removing sandbox homes on Windows whatever the tool left in them: read-only
// files and directories, which Windows refuses to delete as they are, paths
// longer than MAX_PATH, which the plain Win32 calls refuse, and links, which
// must be removed without touching what they point at.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "golden/sandbox_home.hpp"
#include "runner/cases/check.hpp"
#include "runner/platform/remove_tree.hpp"

namespace golden::suite {
namespace {

namespace fs = std::filesystem;

std::wstring extended(const fs::path& path) { return L"\\\\?\\" + fs::absolute(path).make_preferred().native(); }

bool exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void make_file(const std::wstring& path, DWORD attributes) {
    const HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << ::GetLastError();
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file, "left by the tool", 16, &written, nullptr));
    ::CloseHandle(file);
    ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << ::GetLastError();
}

TEST(SandboxRemovalWindows, ReadOnlyEntriesAndPathsBeyondMaxPathAreRemoved) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path home = scratch.path() / "home";
    const std::wstring root = extended(home);
    ASSERT_TRUE(::CreateDirectoryW(root.c_str(), nullptr));

    // A read-only file and a read-only directory holding a read-only file.
    make_file(root + L"\\locked.txt", FILE_ATTRIBUTE_READONLY);
    const std::wstring locked_directory = root + L"\\locked";
    ASSERT_TRUE(::CreateDirectoryW(locked_directory.c_str(), nullptr));
    make_file(locked_directory + L"\\inside.txt", FILE_ATTRIBUTE_READONLY);
    ASSERT_TRUE(::SetFileAttributesW(locked_directory.c_str(), FILE_ATTRIBUTE_READONLY));

    // A chain of directories twice as long as MAX_PATH, a read-only file at its end.
    std::wstring deep = root;
    const std::wstring name(100, L'd');
    while (deep.size() <= 2 * MAX_PATH) {
        deep += L"\\" + name;
        ASSERT_TRUE(::CreateDirectoryW(deep.c_str(), nullptr)) << ::GetLastError();
    }
    make_file(deep + L"\\deepest.txt", FILE_ATTRIBUTE_READONLY);

    const IoStatus status = platform::remove_tree(home);
    EXPECT_FALSE(status.failed()) << describe(status.error());
    EXPECT_FALSE(exists(root));
}

TEST(SandboxRemovalWindows, ALinkIsRemovedAndWhatItPointsAtKept) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const fs::path outside = scratch.path() / "outside";
    fs::create_directories(outside / "kept");
    const std::wstring kept_file = extended(outside / "kept" / "file.txt");
    make_file(kept_file, FILE_ATTRIBUTE_NORMAL);
    const fs::path home = scratch.path() / "home";
    fs::create_directory(home);
    std::error_code code;
    fs::create_directory_symlink(outside, home / "link", code);
    if (code) GTEST_SKIP() << "this system refused a directory link here (" << code.message() << ")";

    const IoStatus status = platform::remove_tree(home);
    EXPECT_FALSE(status.failed()) << describe(status.error());
    EXPECT_FALSE(fs::exists(home));
    EXPECT_TRUE(exists(kept_file));
}

TEST(SandboxRemovalWindows, AMissingTreeIsNoError) {
    SandboxHome scratch = check_ok(create_temporary_directory());
    const IoStatus status = platform::remove_tree(scratch.path() / "never made");
    EXPECT_FALSE(status.failed()) << describe(status.error());
}

}  // namespace
}  // namespace golden::suite
