// What the Windows twins of the suite's platform files share: system error
// codes as IoError values and UTF-8 text to and from the wide strings of the
// Win32 calls. Implemented in windows_system_win32.cpp only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/base/io_error.hpp"

namespace golden::suite {

// The error of a Win32 error code (GetLastError), with the system's message.
IoError windows_error(std::uint32_t code);
IoError last_windows_error();

// Ill-formed input becomes U+FFFD on the way, as the system converts it.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace golden::suite
