// The system's message texts for error codes, for the error values of
// runner/values, which include no system header themselves.
#pragma once

#include <string>
#include <system_error>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// The C runtime's message for the errno value `code`, as in "No such file or
// directory".
std::string errno_message(int code);

// The error a std::error_code from the standard library stands for: an errno
// value in the generic category, and in the system category whatever the
// system's own codes are (errno values on POSIX, Win32 error codes on
// Windows).
IoError io_error_of(const std::error_code& code);

}  // namespace golden::platform
