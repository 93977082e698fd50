// Error messages from the C library.
#include "runner/platform/system_errors.hpp"

#include <cstring>

namespace golden::platform {

std::string errno_message(int code) {
    char buffer[256];
    // The GNU strerror_r may return a static string instead of filling buffer.
    const char* text = strerror_r(code, buffer, sizeof buffer);
    return text;
}

// Both categories hold errno values here.
IoError io_error_of(const std::error_code& code) { return IoError::from_errno(code.value()); }

}  // namespace golden::platform
