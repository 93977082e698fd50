// touch_file: creating a file, or updating the time of an existing one,
// without changing its content.
#pragma once

#include <filesystem>

#include "runner/base/io_error.hpp"

namespace golden {

[[nodiscard]] IoStatus touch_file(const std::filesystem::path& path);

}  // namespace golden
