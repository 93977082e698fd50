// Error messages from the Windows C runtime.
#include "runner/platform/system_errors.hpp"

#include <string.h>

namespace golden::platform {

std::string errno_message(int code) {
    char buffer[256];
    if (strerror_s(buffer, sizeof buffer, code) != 0) return "Unknown error " + std::to_string(code);
    return buffer;
}

}  // namespace golden::platform
