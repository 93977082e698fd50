// A new, uniquely named directory in the system's temporary directory: the
// facility behind each sandbox home.
#pragma once

#include <filesystem>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// The system's temporary directory: the first of TMPDIR, TMP, TEMP and
// TEMPDIR that is set and not empty, else /tmp.
std::filesystem::path system_temp_directory();

// Creates a directory named ".tmp" followed by six random characters in the
// system's temporary directory, readable by the current user only, and
// answers its absolute path. A failure names the directory it tried.
[[nodiscard]] IoResult<std::filesystem::path> create_unique_temp_directory();

}  // namespace golden::platform
