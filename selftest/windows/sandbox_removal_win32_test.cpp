// Removing sandbox homes on Windows whatever the tool left in them: read-only
// files and directories, which Windows refuses to delete as they are, paths
// longer than MAX_PATH, which the plain Win32 calls refuse, and links, which
// must be removed without touching what they point at.
#include <windows.h>
#include <winioctl.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "golden/sandbox_home.hpp"
#include "runner/cases/check.hpp"
#include "golden/platform/remove_tree.hpp"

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

bool is_link(const std::wstring& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Turns the empty directory `link` into a junction to `target`, which any
// user may make.
bool make_junction(const std::wstring& link, const std::wstring& target) {
    const HANDLE directory = ::CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (directory == INVALID_HANDLE_VALUE) return false;
    // The mount-point layout: tag, data length, reserved, then the offsets and
    // lengths of the NT path and the printed path, and both paths, each with
    // its terminating NUL.
    const std::wstring nt_path = L"\\??\\" + target;
    const auto path_bytes = [](const std::wstring& text) { return static_cast<WORD>(text.size() * sizeof(wchar_t)); };
    const WORD data_length = static_cast<WORD>(4 * sizeof(WORD) + path_bytes(nt_path) + path_bytes(target) + 2 * sizeof(wchar_t));
    std::vector<std::byte> buffer(8 + data_length);
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    const WORD header[] = {data_length, 0, 0, path_bytes(nt_path), static_cast<WORD>(path_bytes(nt_path) + sizeof(wchar_t)),
                           path_bytes(target)};
    std::memcpy(buffer.data(), &tag, sizeof tag);
    std::memcpy(buffer.data() + 4, header, sizeof header);
    std::memcpy(buffer.data() + 16, nt_path.c_str(), path_bytes(nt_path) + sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + path_bytes(nt_path) + sizeof(wchar_t), target.c_str(), path_bytes(target) + sizeof(wchar_t));
    DWORD returned = 0;
    const BOOL made = ::DeviceIoControl(directory, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                        nullptr, 0, &returned, nullptr);
    ::CloseHandle(directory);
    return made != FALSE;
}

// A directory link at `link` to the directory `target`: a junction, or else a
// symbolic link. Each is checked to be there, as some systems answer success
// and make nothing.
bool make_directory_link(const fs::path& link, const fs::path& target) {
    const std::wstring link_path = fs::absolute(link).make_preferred().native();
    const std::wstring target_path = fs::absolute(target).make_preferred().native();
    if (::CreateDirectoryW(link_path.c_str(), nullptr)) {
        if (make_junction(link_path, target_path) && is_link(link_path)) return true;
        ::RemoveDirectoryW(link_path.c_str());
    }
    constexpr DWORD kWithoutPrivilege = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    ::CreateSymbolicLinkW(link_path.c_str(), target_path.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kWithoutPrivilege);
    return is_link(link_path);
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
    if (!make_directory_link(home / "link", outside)) {
        GTEST_SKIP() << "this system made neither a junction nor a symbolic link here (Wine makes no directory links)";
    }
    ASSERT_TRUE(exists(extended(home / "link" / "kept" / "file.txt")));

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
