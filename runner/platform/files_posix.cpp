// Files and the write loop on POSIX descriptors.
#include "runner/platform/files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace golden::platform {

NativeFile standard_output() noexcept { return STDOUT_FILENO; }

NativeFile standard_error() noexcept { return STDERR_FILENO; }

int write_fully(NativeFile file, std::string_view bytes) noexcept {
    const int fd = static_cast<int>(file);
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

IoStatus write_all_to(NativeFile file, std::string_view bytes) {
    int failure = write_fully(file, bytes);
    if (failure == 0) return {};
    if (failure == kWroteNothing) return IoError::custom(IoErrorKind::WriteZero, "failed to write whole buffer");
    return IoError::from_errno(failure);
}

IoResult<NativeFile> create_file_for_writing(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    return NativeFile{fd};
}

void close_file(NativeFile file) noexcept {
    if (file != kNoFile) ::close(static_cast<int>(file));
}

IoResult<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    std::string bytes;
    char chunk[8192];
    while (true) {
        ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            IoError error = IoError::from_errno(errno);
            ::close(fd);
            return Err{error};
        }
        if (count == 0) break;
        bytes.append(chunk, static_cast<std::size_t>(count));
    }
    ::close(fd);
    return bytes;
}

IoStatus touch_file(const std::filesystem::path& path) {
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IoError::from_errno(errno);
    IoStatus status;
    if (::futimens(fd, nullptr) != 0) status = IoError::from_errno(errno);
    ::close(fd);
    return status;
}

bool is_terminal(NativeFile file) noexcept { return ::isatty(static_cast<int>(file)) == 1; }

}  // namespace golden::platform
