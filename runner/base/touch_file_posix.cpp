// Touching a file the way touch(1) does.
#include "runner/base/touch_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace golden {

IoStatus touch_file(const std::filesystem::path& path) {
    int fd;
    do {
        // Without O_TRUNC an existing file keeps its content.
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return IoError::from_errno(errno);
    IoStatus status;
    // Null sets both times to now, which opening an existing file does not do; errno is read
    // before close can change it.
    if (::futimens(fd, nullptr) != 0) status = IoError::from_errno(errno);
    ::close(fd);
    return status;
}

}  // namespace golden
