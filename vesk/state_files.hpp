// File operations on the tool's state: whole-file writes that readers never
// see half done, and directory listings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace golden::vesk {

// What went wrong, ready to show after "error: "; nothing on success.
using ErrorText = std::optional<std::string>;

// Writes `contents` to a temporary file in the directory of `file`, then
// renames it over `file`, so the file is either absent, old, or complete.
ErrorText write_file_atomically(const std::filesystem::path& file, std::string_view contents);

// Creates `dir` and any missing parent.
ErrorText make_directories(const std::filesystem::path& dir);

struct DirectoryListing {
    std::vector<std::string> names;
    ErrorText error;
};

// Names of the subdirectories of `dir`, sorted; none when `dir` does not exist.
DirectoryListing subdirectory_names(const std::filesystem::path& dir);

}  // namespace golden::vesk
