// Atomic file writes and directory listings for the tool's state.
#include "state_files.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace golden::vesk {

namespace {

std::string failure(std::string_view what, const std::filesystem::path& path, int code) {
    return std::string(what) + " " + path.string() + ": " + std::strerror(code);
}

}  // namespace

ErrorText write_file_atomically(const std::filesystem::path& file, std::string_view contents) {
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("cannot create a temporary file for", file, errno);
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            int code = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("cannot write", temporary, code);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failure("cannot write", temporary, code);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failure("cannot replace", file, code);
    }
    return std::nullopt;
}

ErrorText make_directories(const std::filesystem::path& dir) {
    std::error_code code;
    std::filesystem::create_directories(dir, code);
    if (code) return "cannot create " + dir.string() + ": " + code.message();
    return std::nullopt;
}

DirectoryListing subdirectory_names(const std::filesystem::path& dir) {
    DirectoryListing listing;
    std::error_code code;
    if (!std::filesystem::exists(dir, code)) {
        // A data root that cannot be looked at is not an empty one.
        if (code) listing.error = "cannot read " + dir.string() + ": " + code.message();
        return listing;
    }
    std::filesystem::directory_iterator entries(dir, code);
    for (; !code && entries != std::filesystem::directory_iterator(); entries.increment(code)) {
        std::error_code ignored;
        if (entries->is_directory(ignored)) listing.names.push_back(entries->path().filename().string());
    }
    if (code) listing.error = "cannot read " + dir.string() + ": " + code.message();
    std::sort(listing.names.begin(), listing.names.end());
    return listing;
}

}  // namespace golden::vesk
