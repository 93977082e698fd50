// Win32 error codes as IoError values and UTF-8 to and from UTF-16.
#include "runner/platform/windows_text.hpp"

#include <windows.h>

namespace golden::platform {

namespace {

// Related codes fold into one kind, and a code with no case here becomes Other. windows_error
// stores the code itself beside the kind, so the folding loses no detail.
IoErrorKind kind_of_windows_error(std::uint32_t code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH: return IoErrorKind::NotFound;
        case ERROR_ACCESS_DENIED:
        // A file held open elsewhere without sharing, or a locked byte range, counts as a refused
        // access.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION: return IoErrorKind::PermissionDenied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return IoErrorKind::AlreadyExists;
        case ERROR_NO_DATA:
        case ERROR_BROKEN_PIPE:
        case ERROR_PIPE_NOT_CONNECTED: return IoErrorKind::BrokenPipe;
        case ERROR_INVALID_PARAMETER:
        case ERROR_INVALID_NAME:
        case ERROR_DIRECTORY:
        case ERROR_FILENAME_EXCED_RANGE: return IoErrorKind::InvalidInput;
        case ERROR_INVALID_DATA: return IoErrorKind::InvalidData;
        case ERROR_OPERATION_ABORTED: return IoErrorKind::Interrupted;
        case WAIT_TIMEOUT:
        case ERROR_TIMEOUT:
        case ERROR_SEM_TIMEOUT: return IoErrorKind::TimedOut;
        case ERROR_HANDLE_EOF: return IoErrorKind::UnexpectedEof;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return IoErrorKind::OutOfMemory;
        case ERROR_NOT_SUPPORTED:
        case ERROR_CALL_NOT_IMPLEMENTED: return IoErrorKind::Unsupported;
        default: return IoErrorKind::Other;
    }
}

// The system's message for `code`, without the line end it comes with.
std::string windows_message(std::uint32_t code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the call allocates the text and stores its address through the buffer
    // parameter, hence the cast of &text. IGNORE_INSERTS leaves placeholders such as %1 alone,
    // since no arguments are passed for them.
    DWORD length = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0 || text == nullptr) return "Unknown error " + std::to_string(code);
    std::wstring_view message(text, length);
    while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' || message.back() == L' ')) {
        message.remove_suffix(1);
    }
    // The view points into the system's buffer, so the conversion has to come before LocalFree.
    std::string utf8 = utf8_from_wide(message);
    LocalFree(text);
    return utf8;
}

}  // namespace

IoError windows_error(std::uint32_t code) {
    return IoError{kind_of_windows_error(code), static_cast<int>(code), windows_message(code)};
}

// GetLastError is read before windows_error makes system calls that could overwrite it. Call this
// directly after the failing call for the same reason.
IoError last_windows_error() { return windows_error(GetLastError()); }

std::wstring wide_from_utf8(std::string_view text) {
    // The system call rejects a length of 0, so empty text is answered here.
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // The first call only measures, the second fills. The explicit length means the text needs no
    // terminator and none is counted: the two bytes of "é" give one unit.
    int units = MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), length, wide.data(), units);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    const int length = static_cast<int>(text.size());
    // Measures first, as in wide_from_utf8. CP_UTF8 requires the last two arguments to be null.
    int bytes = WideCharToMultiByte(CP_UTF8, 0, text.data(), length, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), length, utf8.data(), bytes, nullptr, nullptr);
    return utf8;
}

std::filesystem::path path_from_utf8(std::string_view text) { return std::filesystem::path(wide_from_utf8(text)); }

// On Windows a path's native form is already a wide string, so one conversion is enough.
std::string utf8_of(const std::filesystem::path& path) { return utf8_from_wide(path.native()); }

}  // namespace golden::platform
