// Replacing a file with a temporary file, FlushFileBuffers and MoveFileExW,
// which replaces the target in one step on a local file system.
#include "runner/platform/replace_file.hpp"

#include <windows.h>

#include <atomic>
#include <string>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {


namespace {

std::atomic<unsigned long> temporary_counter{0};

// ".<name>.tmp-<pid>-<n>" in the file's directory: unique among the threads
// and processes that approve at the same time.
std::filesystem::path temporary_name(const std::filesystem::path& file) {
    return file.parent_path() / (L"." + file.filename().wstring() + L".tmp-" +
                                 std::to_wstring(::GetCurrentProcessId()) + L"-" +
                                 std::to_wstring(temporary_counter.fetch_add(1)));
}

IoStatus fill(HANDLE handle, std::string_view bytes) {
    while (!bytes.empty()) {
        DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return last_windows_error();
        if (written == 0) return IoError::custom(IoErrorKind::WriteZero, "the file took no bytes");
        bytes.remove_prefix(written);
    }
    if (!::FlushFileBuffers(handle)) return last_windows_error();
    return {};
}

}  // namespace

// Windows makes a rename durable with MOVEFILE_WRITE_THROUGH.
void sync_directory(const std::filesystem::path&) noexcept {}

// Only regular files: a reparse point (a link) is never followed or removed.
bool remove_own_regular_file(const std::filesystem::path& file) noexcept {
    const DWORD attributes = ::GetFileAttributesW(file.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return false;
    if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE)) return false;
    return ::DeleteFileW(file.c_str()) != 0;
}

// A new file takes the permissions the directory passes on; a replaced file
// gets them too, since the temporary file is what remains.
IoStatus replace_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temporary = temporary_name(file);
    HANDLE handle = ::CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_windows_error();
    IoStatus status = fill(handle, bytes);
    if (!::CloseHandle(handle) && status.ok()) status = last_windows_error();
    if (status.ok() &&
        !::MoveFileExW(temporary.c_str(), file.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        status = last_windows_error();
    }
    if (status.failed()) ::DeleteFileW(temporary.c_str());
    return status;
}

}  // namespace golden::platform
