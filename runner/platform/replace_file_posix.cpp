// Replacing a file with a temporary file, fsync and rename(2), which POSIX
// makes atomic within one file system.
#include "runner/platform/replace_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>

#include "runner/platform/files.hpp"

namespace golden::platform {

namespace {

std::atomic<unsigned long> temporary_counter{0};

// ".<name>.tmp-<pid>-<n>" in the file's directory: unique among the threads
// and processes that approve at the same time, and hidden from a listing.
std::filesystem::path temporary_name(const std::filesystem::path& file) {
    return file.parent_path() / ("." + file.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-" +
                                 std::to_string(temporary_counter.fetch_add(1)));
}

// Writes, keeps the old file's permissions and flushes; the caller closes.
IoStatus fill(int fd, const std::filesystem::path& file, std::string_view bytes) {
    struct stat old {};
    if (::stat(file.c_str(), &old) == 0 && ::fchmod(fd, old.st_mode & 07777) != 0) return IoError::from_errno(errno);
    if (IoStatus written = platform::write_all_to(fd, bytes); written.failed()) return written;
    if (::fsync(fd) != 0) return IoError::from_errno(errno);
    return {};
}

}  // namespace

void sync_directory(const std::filesystem::path& directory) noexcept {
    int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    (void)::fsync(fd);
    ::close(fd);
}

bool remove_own_regular_file(const std::filesystem::path& file) noexcept {
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) return false;
    return ::unlink(file.c_str()) == 0;
}

IoStatus replace_file(const std::filesystem::path& file, std::string_view bytes) {
    std::filesystem::path temporary = temporary_name(file);
    int fd;
    do {
        fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IoError::from_errno(errno);
    IoStatus status = fill(fd, file, bytes);
    if (::close(fd) != 0 && status.ok()) status = IoError::from_errno(errno);
    if (status.ok() && ::rename(temporary.c_str(), file.c_str()) != 0) status = IoError::from_errno(errno);
    if (status.failed()) {
        ::unlink(temporary.c_str());
        return status;
    }
    sync_directory(file.parent_path());
    return {};
}

}  // namespace golden::platform
