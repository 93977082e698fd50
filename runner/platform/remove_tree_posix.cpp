// Tree removal with openat, fstatat and unlinkat. The walk goes down into the
// first subdirectory it finds and back up through ".." when a directory has
// no subdirectory left, keeping only the names of the way down: no path is
// ever built, so depth is limited neither by PATH_MAX nor by the number of
// descriptors a process may hold.
#include "runner/platform/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace golden::platform {

namespace {

constexpr mode_t kOwnerAll = S_IRWXU;

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    void reset(int opened) {
        if (fd >= 0) ::close(fd);
        fd = opened;
    }
};

int open_directory_at(int at, const char* name) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Gives the owner read, write and search permission on the directory `name`
// in `at` when it lacks any of them: what listing and emptying it needs.
IoStatus make_removable(int at, const char* name, const struct stat& status) {
    if ((status.st_mode & kOwnerAll) == kOwnerAll) return {};
    if (::fchmodat(at, name, (status.st_mode & 07777) | kOwnerAll, 0) != 0) return IoError::from_errno(errno);
    return {};
}

// Removes every entry of the directory `dir` that is not a directory, and
// answers the name of its first subdirectory, if any. A failed removal stops it.
IoResult<std::optional<std::string>> clear_files(int dir) {
    // A descriptor of its own for the listing, so that every listing starts
    // at the directory's beginning.
    int listing_fd = open_directory_at(dir, ".");
    if (listing_fd < 0) return Err{IoError::from_errno(errno)};
    DIR* listing = ::fdopendir(listing_fd);
    if (listing == nullptr) {
        IoError error = IoError::from_errno(errno);
        ::close(listing_fd);
        return Err{std::move(error)};
    }
    std::optional<std::string> subdirectory;
    std::optional<IoError> failure;
    while (!subdirectory && !failure) {
        errno = 0;
        const struct dirent* entry = ::readdir(listing);
        if (entry == nullptr) {
            if (errno != 0) failure = IoError::from_errno(errno);
            break;
        }
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        struct stat status {};
        if (::fstatat(dir, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) failure = IoError::from_errno(errno);
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            if (IoStatus made = make_removable(dir, name, status); made.failed())
                failure = std::move(made).error();
            else
                subdirectory = name;
            continue;
        }
        if (::unlinkat(dir, name, 0) != 0 && errno != ENOENT) failure = IoError::from_errno(errno);
    }
    ::closedir(listing);
    if (failure) return Err{std::move(*failure)};
    return subdirectory;
}

}  // namespace

IoStatus remove_tree(const std::filesystem::path& path) {
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT ? IoStatus() : IoError::from_errno(errno);
    if (!S_ISDIR(status.st_mode)) {
        if (::unlink(path.c_str()) != 0 && errno != ENOENT) return IoError::from_errno(errno);
        return {};
    }
    if ((status.st_mode & kOwnerAll) != kOwnerAll && ::chmod(path.c_str(), (status.st_mode & 07777) | kOwnerAll) != 0) {
        return IoError::from_errno(errno);
    }
    Descriptor dir(open_directory_at(AT_FDCWD, path.c_str()));
    if (dir.fd < 0) return IoError::from_errno(errno);

    // The names of the directories gone down into, from the top.
    std::vector<std::string> way_down;
    while (true) {
        auto cleared = clear_files(dir.fd);
        if (!cleared) return std::move(cleared).error();
        if (const std::optional<std::string>& below = cleared.value()) {
            int child = open_directory_at(dir.fd, below->c_str());
            if (child < 0) return IoError::from_errno(errno);
            dir.reset(child);
            way_down.push_back(*below);
            continue;
        }
        // Empty now: go up and remove it from its parent.
        if (way_down.empty()) break;
        int parent = open_directory_at(dir.fd, "..");
        if (parent < 0) return IoError::from_errno(errno);
        dir.reset(parent);
        if (::unlinkat(dir.fd, way_down.back().c_str(), AT_REMOVEDIR) != 0) return IoError::from_errno(errno);
        way_down.pop_back();
    }
    dir.reset(-1);
    if (::rmdir(path.c_str()) != 0 && errno != ENOENT) return IoError::from_errno(errno);
    return {};
}

}  // namespace golden::platform
