// Tree removal with openat, fstatat and unlinkat. The walk goes down into the
// first subdirectory it finds and back up when a directory has no
// subdirectory left. It keeps every directory of the way down open and never
// climbs through "..": a directory that something moves out of the tree
// while it is being removed takes the walk nowhere else, so nothing outside
// the tree that was opened is ever listed or deleted. No path is built either,
// so depth is limited by the descriptors a process may hold, not by PATH_MAX.
#include "golden/platform/remove_tree.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <optional>
#include <string>
#include <vector>

namespace golden::platform {

namespace {

constexpr mode_t kOwnerAll = S_IRWXU;
// One descriptor per level is held; deeper trees are refused with an error
// rather than walked by name.
constexpr std::size_t kMaxDepth = 512;

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(Descriptor&& other) noexcept : fd(other.fd) { other.fd = -1; }
    Descriptor& operator=(Descriptor&&) = delete;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// The listing of a directory, made once from its descriptor and read again
// from its beginning when needed; it holds the descriptor, which the walk
// uses for every call relative to the directory.
struct Listing {
    DIR* stream = nullptr;
    explicit Listing(DIR* opened) : stream(opened) {}
    Listing(Listing&& other) noexcept : stream(other.stream) { other.stream = nullptr; }
    Listing& operator=(Listing&&) = delete;
    Listing(const Listing&) = delete;
    Listing& operator=(const Listing&) = delete;
    ~Listing() {
        if (stream != nullptr) ::closedir(stream);
    }
    int fd() const { return ::dirfd(stream); }
};

// A directory of the way down: its listing, its name in the level above and
// its identity, checked again before its name is removed.
struct Level {
    Listing listing;
    std::string name;
    dev_t device = 0;
    ino_t inode = 0;
};

int open_directory_at(int at, const char* name) {
    int fd;
    do {
        fd = ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

bool same_file(const struct stat& status, dev_t device, ino_t inode) {
    return status.st_dev == device && status.st_ino == inode;
}

IoError custom_error(std::string message) { return IoError::custom(IoErrorKind::Other, std::move(message)); }

// Gives the owner read, write and search permission on the directory `name`
// in `at` when it lacks any of them: what listing and emptying it needs. A
// symbolic link put there meanwhile is refused, never followed.
IoStatus make_removable(int at, const char* name, const struct stat& status) {
    if ((status.st_mode & kOwnerAll) == kOwnerAll) return {};
    if (::fchmodat(at, name, (status.st_mode & 07777) | kOwnerAll, AT_SYMLINK_NOFOLLOW) != 0) {
        return IoError::from_errno(errno);
    }
    return {};
}

// Removes every entry of the directory `level` that is not a directory, and
// answers the name of its first subdirectory, if any. A failed removal stops
// it. Every listing starts at the directory's beginning, so that nothing is
// missed after a subdirectory has gone.
IoResult<std::optional<std::string>> clear_files(const Level& level) {
    DIR* listing = level.listing.stream;
    ::rewinddir(listing);
    const int dir = level.listing.fd();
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
#if defined(DT_DIR) && defined(DT_UNKNOWN)
        // Where the listing tells a file from a directory, a file goes
        // without a look at it first. One replaced by a directory meanwhile
        // refuses (EISDIR, or EPERM on some systems) and is looked at below.
        if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN) {
            if (::unlinkat(dir, name, 0) == 0 || errno == ENOENT) continue;
            if (errno != EISDIR && errno != EPERM) {
                failure = IoError::from_errno(errno);
                continue;
            }
        }
#endif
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
    if (failure) return Err{std::move(*failure)};
    return subdirectory;
}

// Opens the directory `name` in `at`, checks that it is the one `status`
// described when it was looked at, and makes its listing.
IoResult<Level> open_level(int at, const std::string& name, const struct stat& status) {
    Descriptor dir(open_directory_at(at, name.c_str()));
    if (dir.fd < 0) return Err{IoError::from_errno(errno)};
    struct stat opened {};
    if (::fstat(dir.fd, &opened) != 0) return Err{IoError::from_errno(errno)};
    if (!same_file(opened, status.st_dev, status.st_ino)) {
        return Err{custom_error("the directory " + name + " was replaced while it was being removed")};
    }
    DIR* listing = ::fdopendir(dir.fd);
    if (listing == nullptr) return Err{IoError::from_errno(errno)};
    dir.fd = -1;  // the listing holds it now
    return Level{Listing(listing), name, status.st_dev, status.st_ino};
}

// Removes the directory `level` from the directory `parent` once it is
// empty: only when the name still stands for the directory that was emptied.
IoStatus remove_emptied(int parent, const Level& level) {
    struct stat named {};
    if (::fstatat(parent, level.name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
        !same_file(named, level.device, level.inode)) {
        return custom_error("the directory " + level.name + " was moved while it was being removed");
    }
    if (::unlinkat(parent, level.name.c_str(), AT_REMOVEDIR) != 0) return IoError::from_errno(errno);
    return {};
}

IoStatus remove_directory_tree(const std::filesystem::path& path) {
    // The directory holding the tree is opened as named; the tree itself is
    // reached from it without following a link.
    // "dir/" names "dir".
    const std::filesystem::path tree = path.has_filename() ? path : path.parent_path();
    const std::string top_name = tree.filename().string();
    if (top_name.empty() || top_name == "." || top_name == "..") {
        return custom_error("cannot remove " + path.string() + ": it names no directory entry of its own");
    }
    std::filesystem::path parent_path = tree.parent_path();
    if (parent_path.empty()) parent_path = ".";
    Descriptor parent(-1);
    do {
        parent.fd = ::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    } while (parent.fd < 0 && errno == EINTR);
    if (parent.fd < 0) return IoError::from_errno(errno);
    struct stat status {};
    if (::fstatat(parent.fd, top_name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? IoStatus() : IoError::from_errno(errno);
    }
    if (!S_ISDIR(status.st_mode)) {
        if (::unlinkat(parent.fd, top_name.c_str(), 0) != 0 && errno != ENOENT) return IoError::from_errno(errno);
        return {};
    }
    if (IoStatus made = make_removable(parent.fd, top_name.c_str(), status); made.failed()) return made;
    auto top = open_level(parent.fd, top_name, status);
    if (!top) return std::move(top).error();

    // The directories gone down into, from the top; each holds its descriptor.
    std::vector<Level> way_down;
    way_down.push_back(std::move(top).value());
    while (true) {
        const Level& level = way_down.back();
        auto cleared = clear_files(level);
        if (!cleared) return std::move(cleared).error();
        if (const std::optional<std::string>& below = cleared.value()) {
            if (way_down.size() >= kMaxDepth) {
                return custom_error("the tree is deeper than " + std::to_string(kMaxDepth) + " directories");
            }
            const int dir = level.listing.fd();
            struct stat found {};
            if (::fstatat(dir, below->c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0) return IoError::from_errno(errno);
            if (!S_ISDIR(found.st_mode)) continue;  // replaced meanwhile: listed again
            auto next = open_level(dir, *below, found);
            if (!next) return std::move(next).error();
            way_down.push_back(std::move(next).value());
            continue;
        }
        // Empty now: remove it from the directory above, which is still open.
        const Level emptied = std::move(way_down.back());
        way_down.pop_back();
        const int above = way_down.empty() ? parent.fd : way_down.back().listing.fd();
        if (IoStatus gone = remove_emptied(above, emptied); gone.failed()) return gone;
        if (way_down.empty()) return {};
    }
}

}  // namespace

IoStatus remove_tree(const std::filesystem::path& path) {
    // Called while a sandbox goes, from destructors among others: running out
    // of memory is one more error to report, not a reason to end the run.
    try {
        return remove_directory_tree(path);
    } catch (const std::bad_alloc&) {
        return IoError::from_errno(ENOMEM);
    }
}

}  // namespace golden::platform
