// Files and the write loop on POSIX descriptors.
#include "runner/platform/files.hpp"

#include "runner/platform/signals.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace golden::platform {

NativeFile standard_output() noexcept { return STDOUT_FILENO; }

NativeFile standard_error() noexcept { return STDERR_FILENO; }

namespace {

// After an interruption nothing may block the runner's end: a write goes on
// only while the file takes it at once, a pipe's worth at a time (which a
// pipe that reports room takes without blocking).
constexpr std::size_t kUnblockedWriteSize = 4096;

bool takes_bytes_now(int fd) {
    pollfd writable{fd, POLLOUT, 0};
    return ::poll(&writable, 1, 0) == 1 && (writable.revents & POLLOUT) != 0;
}

}  // namespace

int write_fully(NativeFile file, std::string_view bytes) noexcept {
    const int fd = static_cast<int>(file);
    while (!bytes.empty()) {
        const bool interrupted = interruption_signal() != 0;
        if (interrupted && !takes_bytes_now(fd)) return EINTR;
        const std::size_t size = interrupted ? std::min(bytes.size(), kUnblockedWriteSize) : bytes.size();
        ssize_t written = ::write(fd, bytes.data(), size);
        if (written < 0) {
            // A blocked write that an interruption ended is the run's end.
            if (errno == EINTR) {
                if (interruption_signal() != 0) return EINTR;
                continue;
            }
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                // A non-blocking file (a pipe to a slow reader): wait until
                // it takes more instead of losing the rest.
                pollfd writable{fd, POLLOUT, 0};
                if (::poll(&writable, 1, -1) < 0 && errno != EINTR) return errno;
                if (interruption_signal() != 0) return EINTR;
                continue;
            }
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

namespace {

// Opens `path`, moving the descriptor above the standard streams' numbers.
int open_above_standard_streams(const char* path, int flags, mode_t mode = 0) {
    int fd;
    do {
        fd = ::open(path, flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR && interruption_signal() == 0);
    if (fd < 0 || fd > STDERR_FILENO) return fd;
    int lifted = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    int error = errno;
    ::close(fd);
    errno = error;
    return lifted;
}

}  // namespace

void reserve_closed_standard_streams() noexcept {
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (::fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // Open for the direction the stream is not used in, so that every
        // read or write fails with EBADF as on the closed descriptor. open
        // takes the lowest free number, which is this one.
        int placeholder = ::open("/dev/null", (fd == STDIN_FILENO ? O_WRONLY : O_RDONLY));
        if (placeholder >= 0 && placeholder != fd) ::close(placeholder);
    }
}

// POSIX streams have no text mode.
void use_binary_standard_streams() noexcept {}

IoResult<NativeFile> create_file_for_writing(const std::filesystem::path& path) {
    int fd = open_above_standard_streams(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (fd < 0) return Err{IoError::from_errno(errno)};
    return NativeFile{fd};
}

void close_file(NativeFile file) noexcept {
    if (file != kNoFile) ::close(static_cast<int>(file));
}

IoResult<std::string> read_whole_file(const std::filesystem::path& path) {
    int fd = open_above_standard_streams(path.c_str(), O_RDONLY);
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
    } while (fd < 0 && errno == EINTR && interruption_signal() == 0);
    if (fd < 0) return IoError::from_errno(errno);
    IoStatus status;
    if (::futimens(fd, nullptr) != 0) status = IoError::from_errno(errno);
    ::close(fd);
    return status;
}

bool is_terminal(NativeFile file) noexcept { return ::isatty(static_cast<int>(file)) == 1; }

}  // namespace golden::platform
