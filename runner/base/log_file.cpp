// Creating, writing and closing log files.
#include "runner/base/log_file.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace golden {

int write_fully(int fd, std::string_view bytes) noexcept {
    while (!bytes.empty()) {
        ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return kWroteNothing;
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

IoStatus write_all_to(int fd, std::string_view bytes) {
    int failure = write_fully(fd, bytes);
    if (failure == 0) return {};
    if (failure == kWroteNothing) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
    return IoError::from_errno(failure);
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
