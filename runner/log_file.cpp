// Creating, writing and closing log files.
#include "runner/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace golden {

// Turns a path into a descriptor that one LogFile owns at a time, with -1 for none, and writes
// whole buffers to descriptors, going on after short writes and interruptions.
IoStatus write_all_to(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return IoError::from_errno(errno);
        }
        if (written == 0) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
        // A short write is no failure: if 4 of 10 bytes were taken, the next pass offers the
        // remaining 6.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return {};
}

IoResult<LogFile> LogFile::create(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    return LogFile(fd);
}

LogFile::LogFile(LogFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    // Moving onto itself would close the descriptor and then keep its number, to be closed again
    // later.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

LogFile::~LogFile() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace golden
