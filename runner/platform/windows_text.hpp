// What the Windows files of the platform seam share: Win32 error codes as
// IoError values, and the UTF-8 of the program to and from the wide strings of
// the Win32 calls. Implemented only on Windows
// (windows_text_win32.cpp); included only by *_win32.cpp files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// The error of the Win32 error code `code` (as GetLastError answers it), with
// the system's message text.
IoError windows_error(std::uint32_t code);
IoError last_windows_error();

// Conversions that never fail: ill-formed input becomes U+FFFD on the way.
std::wstring wide_from_utf8(std::string_view text);
std::string utf8_from_wide(std::wstring_view text);

}  // namespace golden::platform
