// The system's message texts for error codes, for the error values of
// runner/base, which include no system header themselves.
#pragma once

#include <string>

namespace golden::platform {

// The C runtime's message for the errno value `code`, as in "No such file or
// directory".
std::string errno_message(int code);

}  // namespace golden::platform
