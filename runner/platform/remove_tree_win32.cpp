// Tree removal with the standard library, after clearing the read-only
// attributes that make Windows refuse to delete a file or directory.
#include "runner/platform/remove_tree.hpp"

#include <windows.h>

#include <system_error>

#include "runner/platform/system_errors.hpp"

namespace golden::platform {

namespace {

void clear_read_only(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        (void)::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

}  // namespace

IoStatus remove_tree(const std::filesystem::path& path) {
    std::error_code code;
    std::filesystem::remove_all(path, code);
    if (!code) return {};
    // Something in the tree is read-only: clear that on everything, without
    // following links out of the tree, and try once more.
    clear_read_only(path);
    std::error_code walking;
    for (std::filesystem::recursive_directory_iterator it(path, walking), end; !walking && it != end;
         it.increment(walking)) {
        clear_read_only(it->path());
    }
    code.clear();
    std::filesystem::remove_all(path, code);
    if (code) return io_error_of(code);
    return {};
}

}  // namespace golden::platform
