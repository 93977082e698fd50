// Atomic file writes and directory listings for the tool's state.
#include "state_files.hpp"

#include <algorithm>
#include <system_error>

#include "platform.hpp"

namespace golden::vesk {

// Provides the registry's file operations, turning error codes into text ready to show. Writing is
// passed on to the platform's replace_file, while creating and listing directories use the
// standard library's non-throwing calls.
ErrorText write_file_atomically(const std::filesystem::path& file, std::string_view contents) {
    return replace_file(file, contents);
}

ErrorText make_directories(const std::filesystem::path& dir) {
    std::error_code code;
    std::filesystem::create_directories(dir, code);
    if (code) return "cannot create " + utf8_of(dir) + ": " + code.message();
    return std::nullopt;
}

DirectoryListing subdirectory_names(const std::filesystem::path& dir) {
    DirectoryListing listing;
    std::error_code code;
    // A directory that does not exist leaves code clear, so a first run gets an empty listing
    // without an error.
    if (!std::filesystem::exists(dir, code)) {
        // A data root that cannot be looked at is not an empty one.
        if (code) listing.error = "cannot read " + utf8_of(dir) + ": " + code.message();
        return listing;
    }
    std::filesystem::directory_iterator entries(dir, code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        std::error_code ignored;
        // An entry whose type cannot be determined is skipped without failing the listing.
        if (entries->is_directory(ignored)) listing.names.push_back(utf8_of(entries->path().filename()));
    }
    if (code) listing.error = "cannot read " + utf8_of(dir) + ": " + code.message();
    // Directory iteration has no defined order; sorting gives the listing and the bulk commands a
    // stable one.
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

}  // namespace golden::vesk
