// replace_file: writing a whole file so that a reader, and a run that is cut
// short, only ever see its old content or its new content, never a part.
#pragma once

#include <filesystem>
#include <string_view>

#include "runner/values/io_error.hpp"

namespace golden::platform {

// Writes `bytes` into a new temporary file beside `file`, flushes it to the
// disk and renames it over `file`. The directory must exist. A new file gets
// the usual permissions (0666 less the umask); a replaced one keeps its own.
// On an error the temporary file is removed and `file` is left as it was.
[[nodiscard]] IoStatus replace_file(const std::filesystem::path& file, std::string_view bytes);

}  // namespace golden::platform
