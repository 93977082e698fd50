// Error messages from the Windows C runtime.
#include "runner/platform/system_errors.hpp"

#include <string.h>

#include "runner/platform/windows_text.hpp"

namespace golden::platform {

std::string errno_message(int code) {
    char buffer[256];
    // On failure the buffer is not used; the number still identifies the error.
    if (strerror_s(buffer, sizeof buffer, code) != 0) return "Unknown error " + std::to_string(code);
    return buffer;
}

IoError io_error_of(const std::error_code& code) {
    // The category must be checked first because the numbers overlap: 5 is EIO in errno but access
    // denied in Win32.
    if (code.category() == std::generic_category()) return IoError::from_errno(code.value());
    return windows_error(static_cast<std::uint32_t>(code.value()));
}

}  // namespace golden::platform
