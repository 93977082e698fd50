// Win32 error codes as error kinds, and the UTF-8 conversions.
#include "tests/support/windows_system.hpp"

#include <windows.h>

namespace golden::suite {

namespace {

// Translates Win32 error codes into IoError values and converts text between UTF-8 and wide
// strings. windows_error combines a portable kind, the original number and the system's message,
// which system_message fetches as wide text and passes through utf8_from_wide. Both conversions
// call the system twice, first to measure the result and then to fill a string of that size.
IoErrorKind kind_of_windows_error(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_DIRECTORY:
        case ERROR_INVALID_NAME: return IoErrorKind::NotFound;
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_PRIVILEGE_NOT_HELD: return IoErrorKind::PermissionDenied;
        case ERROR_ALREADY_EXISTS:
        case ERROR_FILE_EXISTS: return IoErrorKind::AlreadyExists;
        case ERROR_INVALID_PARAMETER:
        case ERROR_FILENAME_EXCED_RANGE: return IoErrorKind::InvalidInput;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA: return IoErrorKind::BrokenPipe;
        case ERROR_OPERATION_ABORTED: return IoErrorKind::Interrupted;
        case ERROR_TIMEOUT:
        case WAIT_TIMEOUT: return IoErrorKind::TimedOut;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES: return IoErrorKind::OutOfMemory;
        case ERROR_NOT_SUPPORTED:
        case ERROR_CALL_NOT_IMPLEMENTED: return IoErrorKind::Unsupported;
        // An unlisted code loses nothing but its kind, since windows_error still stores the number
        // and message.
        default: return IoErrorKind::Other;
    }
}

std::string system_message(DWORD code) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address in buffer, hence
    // the cast of the pointer's own address; LocalFree must release it. IGNORE_INSERTS leaves
    // placeholders such as %1 alone, as no arguments are supplied for them.
    DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
        0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    if (length == 0 || buffer == nullptr) return "Unknown error " + std::to_string(code);
    // Copied out first, because the system's buffer is freed next.
    std::wstring text(buffer, length);
    ::LocalFree(buffer);
    // The system's messages end in a full stop and a line end.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
        // Removes one character per turn, so "Access is denied." with its line end becomes "Access
        // is denied".
        text.pop_back();
    }
    return utf8_from_wide(text);
}

}  // namespace

IoError windows_error(std::uint32_t code) {
    return IoError{kind_of_windows_error(code), static_cast<int>(code), system_message(code)};
}

// Call this straight after the failed call on the same thread: the last error is kept per thread,
// and a later Win32 call may overwrite it.
IoError last_windows_error() { return windows_error(::GetLastError()); }

std::wstring wide_from_utf8(std::string_view text) {
    // The system call rejects a length of zero, so empty text is answered here.
    if (text.empty()) return {};
    // Passing the size explicitly means the text needs no terminator and the count includes none.
    int length = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string utf8_from_wide(std::wstring_view text) {
    if (text.empty()) return {};
    // The last two arguments must be null for CP_UTF8. The result can be longer than the input:
    // the euro sign is one wide character but three bytes.
    int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr,
                                       nullptr);
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), narrow.data(), length, nullptr,
                          nullptr);
    return narrow;
}

}  // namespace golden::suite
