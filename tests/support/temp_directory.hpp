// A new, uniquely named directory in the system's temporary directory: the
// facility behind each sandbox home.
#pragma once

#include <filesystem>

#include "runner/base/io_error.hpp"

namespace golden::suite {

// Creates a directory named ".tmp" followed by six random characters in the
// system's temporary directory, readable by the current user only, and
// answers its absolute path.
[[nodiscard]] IoResult<std::filesystem::path> create_unique_temp_directory();

}  // namespace golden::suite
