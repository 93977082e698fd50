// Files and the write loop on Win32 handles. A NativeFile holds the HANDLE;
// INVALID_HANDLE_VALUE is kNoFile.
#include "runner/platform/files.hpp"

#include <windows.h>

#include <algorithm>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

namespace {

HANDLE handle_of(NativeFile file) { return reinterpret_cast<HANDLE>(file); }

NativeFile file_of(HANDLE handle) { return reinterpret_cast<NativeFile>(handle); }

// Whether `handle` is a pipe end in non-blocking mode, where a full pipe takes
// no bytes and the write still succeeds.
bool is_non_blocking_pipe(HANDLE handle) {
    if (GetFileType(handle) != FILE_TYPE_PIPE) return false;
    DWORD state = 0;
    return GetNamedPipeHandleStateW(handle, &state, nullptr, nullptr, nullptr, nullptr, 0) != 0 &&
           (state & PIPE_NOWAIT) != 0;
}

}  // namespace

NativeFile standard_output() noexcept { return file_of(GetStdHandle(STD_OUTPUT_HANDLE)); }

NativeFile standard_error() noexcept { return file_of(GetStdHandle(STD_ERROR_HANDLE)); }

int write_fully(NativeFile file, std::string_view bytes) noexcept {
    HANDLE handle = handle_of(file);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
    while (!bytes.empty()) {
        // One call writes at most what a DWORD counts.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
        DWORD written = 0;
        if (!WriteFile(handle, bytes.data(), chunk, &written, nullptr)) return static_cast<int>(GetLastError());
        if (written == 0) {
            // A non-blocking pipe to a slow reader: wait until it takes more
            // instead of losing the rest.
            if (is_non_blocking_pipe(handle)) {
                Sleep(1);
                continue;
            }
            return kWroteNothing;
        }
        bytes.remove_prefix(written);
    }
    return 0;
}

IoStatus write_all_to(NativeFile file, std::string_view bytes) {
    int failure = write_fully(file, bytes);
    if (failure == 0) return {};
    if (failure == kWroteNothing) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
    return windows_error(static_cast<std::uint32_t>(failure));
}

void reserve_closed_standard_streams() noexcept {
    const DWORD streams[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
    for (DWORD stream : streams) {
        HANDLE current = GetStdHandle(stream);
        if (current != nullptr && current != INVALID_HANDLE_VALUE) continue;
        // Opened for the direction the stream is not used in, so that every
        // read or write fails (with ERROR_ACCESS_DENIED) as on the missing
        // handle, and the report never lands in a file opened later.
        const DWORD access = stream == STD_INPUT_HANDLE ? GENERIC_WRITE : GENERIC_READ;
        HANDLE placeholder = CreateFileW(L"NUL", access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr);
        if (placeholder == INVALID_HANDLE_VALUE) continue;
        if (!SetStdHandle(stream, placeholder)) CloseHandle(placeholder);
    }
}

IoResult<NativeFile> create_file_for_writing(const std::filesystem::path& path) {
    // Not inherited by the tools the runner starts, as O_CLOEXEC on POSIX.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Err{last_windows_error()};
    return file_of(handle);
}

void close_file(NativeFile file) noexcept {
    if (file != kNoFile) CloseHandle(handle_of(file));
}

IoResult<std::string> read_whole_file(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return Err{last_windows_error()};
    std::string bytes;
    char chunk[8192];
    while (true) {
        DWORD count = 0;
        if (!ReadFile(handle, chunk, sizeof chunk, &count, nullptr)) {
            DWORD code = GetLastError();
            // The write end of a pipe closed: its end of file.
            if (code == ERROR_BROKEN_PIPE) break;
            CloseHandle(handle);
            return Err{windows_error(code)};
        }
        if (count == 0) break;
        bytes.append(chunk, count);
    }
    CloseHandle(handle);
    return bytes;
}

IoStatus touch_file(const std::filesystem::path& path) {
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return last_windows_error();
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    IoStatus status;
    if (!SetFileTime(handle, nullptr, &now, &now)) status = last_windows_error();
    CloseHandle(handle);
    return status;
}

bool is_terminal(NativeFile file) noexcept {
    DWORD mode = 0;
    return GetConsoleMode(handle_of(file), &mode) != 0;
}

}  // namespace golden::platform
