// Tree removal with the Win32 calls themselves. Paths go to the system in
// their extended-length form (\\?\C:\... or \\?\UNC\...), so a tree whose
// paths exceed MAX_PATH is removed like any other; read-only attributes,
// which make Windows refuse to delete a file or directory, are cleared first;
// reparse points (symbolic links, junctions) are removed, never followed.
#include "golden/platform/remove_tree.hpp"

#include <windows.h>

#include <string>
#include <system_error>

#include "runner/platform/system_errors.hpp"

namespace golden::platform {

namespace {

IoError last_error() { return io_error_of(std::error_code(static_cast<int>(::GetLastError()), std::system_category())); }

bool is_missing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// The absolute, extended-length form of `path`, with native separators.
std::wstring extended_length(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::path absolute = std::filesystem::absolute(path, ignored);
    if (absolute.empty()) absolute = path;
    std::wstring text = absolute.make_preferred().native();
    if (text.starts_with(L"\\\\?\\")) return text;
    if (text.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + text.substr(2);
    return L"\\\\?\\" + text;
}

void clear_read_only(const std::wstring& path, DWORD attributes) {
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        (void)::SetFileAttributesW(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
}

IoStatus remove_entry(const std::wstring& path, DWORD attributes);

// Empties the directory `path` (extended-length, no trailing separator).
IoStatus remove_contents(const std::wstring& path) {
    WIN32_FIND_DATAW entry;
    const HANDLE search = ::FindFirstFileExW((path + L"\\*").c_str(), FindExInfoBasic, &entry,
                                             FindExSearchNameMatch, nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) {
        if (is_missing(::GetLastError())) return {};
        return last_error();
    }
    IoStatus first_failure;
    do {
        const std::wstring name = entry.cFileName;
        if (name == L"." || name == L"..") continue;
        IoStatus status = remove_entry(path + L"\\" + name, entry.dwFileAttributes);
        if (status.failed() && !first_failure.failed()) first_failure = std::move(status);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    return first_failure;
}

IoStatus remove_entry(const std::wstring& path, DWORD attributes) {
    clear_read_only(path, attributes);
    const bool directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // A link to a directory is a directory entry of its own: removing it
    // leaves its target alone.
    const bool link = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    if (directory && !link) {
        IoStatus emptied = remove_contents(path);
        if (emptied.failed()) return emptied;
    }
    const BOOL removed = directory ? ::RemoveDirectoryW(path.c_str()) : ::DeleteFileW(path.c_str());
    if (!removed && !is_missing(::GetLastError())) return last_error();
    return {};
}

}  // namespace

IoStatus remove_tree(const std::filesystem::path& path) {
    const std::wstring root = extended_length(path);
    const DWORD attributes = ::GetFileAttributesW(root.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        if (is_missing(::GetLastError())) return {};
        return last_error();
    }
    return remove_entry(root, attributes);
}

}  // namespace golden::platform
