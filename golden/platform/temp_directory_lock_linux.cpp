// Temporary directories and their lock files on Linux. The lock file is made
// as an anonymous file (O_TMPFILE), locked, and only then given its name, so
// no other run ever sees it unlocked while its owner lives: a run that finds
// it unlocked knows the owner is gone. The directory is made after its lock
// file has its name, and the lock file goes after the directory (the guard,
// told of the directory by its owner, removes the lock file after it too): there is never a directory of ours without its
// lock file. flock locks belong to the open file, which is close-on-exec, so
// no tool and no guard holds one.
//
// Everything happens relative to one open descriptor of the temporary
// directory, checked first: no other user may rename or replace what is in it.
//
// Linux-only: O_TMPFILE and linking an open file through /proc/self/fd.
#include "golden/platform/temp_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "golden/platform/remove_tree.hpp"

namespace golden::platform {

namespace {

constexpr std::string_view kLockSuffix = ".sandbox-lock";
// 62^6 names: a few tries find a free one unless something is wrong.
constexpr int kNameAttempts = 100;

// Closes the descriptor when it goes.
struct Descriptor {
    int fd = -1;
    explicit Descriptor(int opened) : fd(opened) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
    int release() { return std::exchange(fd, -1); }
};

std::filesystem::path lock_path_of(const std::filesystem::path& directory) {
    std::filesystem::path lock = directory;
    lock += std::string(kLockSuffix);
    return lock;
}

// ".tmp" and six letters or digits.
bool is_temp_directory_name(std::string_view name) {
    if (name.size() != 10 || !name.starts_with(".tmp")) return false;
    for (char c : name.substr(4)) {
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit) return false;
    }
    return true;
}

std::string random_name() {
    static constexpr char kCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // One generator for the process, seeded once: every case runs on a new
    // thread, and seeding one per thread cost each case a read of the
    // system's random source. A name taken meanwhile is only tried again.
    static std::mutex generator_lock;
    static std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kCharacters - 2);
    std::string name = ".tmp";
    std::lock_guard lock(generator_lock);
    for (int i = 0; i < 6; ++i) name += kCharacters[pick(generator)];
    return name;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Why the temporary directory `base` (its status `status`) must not hold
// sandboxes, or nothing when it may: another user who can rename entries in
// it can swap a sandbox for a link or dress up a directory of theirs as a
// dead run's sandbox.
std::optional<std::string> unsafe_base(const struct stat& status) {
    if (!S_ISDIR(status.st_mode)) return "it is not a directory";
    if ((status.st_mode & S_IWOTH) != 0 && (status.st_mode & S_ISVTX) == 0) {
        return "other users may write in it and it lacks the sticky bit (chmod +t or o-w it, or set TMPDIR to a "
               "directory of your own)";
    }
    if (status.st_uid != ::geteuid() && status.st_uid != 0) {
        return "it belongs to user " + std::to_string(status.st_uid) +
               ", neither the current user nor root (set TMPDIR to a directory of your own)";
    }
    return std::nullopt;
}

IoError creation_error(IoError error, const std::filesystem::path& base) {
    error.message = "cannot create a sandbox directory in " + base.string() + ": " + error.message;
    return error;
}

// Opens the temporary directory `base` (following links: the user named it)
// and checks it.
IoResult<int> open_base(const std::filesystem::path& base) {
    Descriptor base_fd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (base_fd.fd < 0) return Err{creation_error(IoError::from_errno(errno), base)};
    struct stat status {};
    if (::fstat(base_fd.fd, &status) != 0) return Err{creation_error(IoError::from_errno(errno), base)};
    if (std::optional<std::string> why = unsafe_base(status)) {
        return Err{IoError::custom(IoErrorKind::PermissionDenied,
                                   "refusing the temporary directory " + base.string() + " for sandboxes: " + *why)};
    }
    return base_fd.release();
}

// Gives the open anonymous file `fd` the name `name` in `base_fd`; a name
// that exists is never replaced (EEXIST).
bool link_open_file(int fd, int base_fd, const std::string& name) {
    // Allowed to privileged processes only; the /proc path works for everyone.
    // Once refused, it is not asked for again.
    static std::atomic<bool> empty_path_refused{false};
    if (!empty_path_refused.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", base_fd, name.c_str(), AT_EMPTY_PATH) == 0) return true;
        if (errno == EEXIST) return false;
        if (errno == ENOENT || errno == EPERM) empty_path_refused.store(true, std::memory_order_relaxed);
    }
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), base_fd, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// A made and locked anonymous file in `base_fd`, or -1 where the file system
// has no such files.
int locked_anonymous_file(int base_fd) {
    Descriptor lock(::openat(base_fd, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (lock.fd < 0 || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return -1;
    return lock.release();
}

// Removes the directory `name` in `base` and its lock file `lock_name` when
// the lock file is ours, unlocked, and still the file that was locked; the
// lock file last, and only once the directory is gone.
void remove_when_abandoned(int base_fd, const std::filesystem::path& base, const std::string& lock_name) {
    Descriptor lock(::openat(base_fd, lock_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (lock.fd < 0) return;
    struct stat locked {};
    struct stat named {};
    const bool ours = ::fstat(lock.fd, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == ::geteuid();
    if (!ours || ::flock(lock.fd, LOCK_EX | LOCK_NB) != 0) return;
    // Another run may have cleaned up the same directory in the meantime.
    if (::fstatat(base_fd, lock_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(locked, named)) return;
    const std::string directory = lock_name.substr(0, lock_name.size() - kLockSuffix.size());
    struct stat found {};
    bool removed = true;
    if (::fstatat(base_fd, directory.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        // Never a link, never another user's directory.
        removed = S_ISDIR(found.st_mode) && found.st_uid == ::geteuid() && remove_tree(base / directory).ok();
    } else if (errno != ENOENT) {
        removed = false;
    }
    // A directory that could not go keeps its lock file, for the next run.
    if (removed) ::unlinkat(base_fd, lock_name.c_str(), 0);
}

void remove_abandoned_in(const std::filesystem::path& base) {
    auto opened = open_base(base);
    if (!opened) return;
    Descriptor base_fd(opened.value());
    int listed = ::dup(base_fd.fd);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) ::close(listed);
        return;
    }
    std::vector<std::string> lock_names;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (!name.ends_with(kLockSuffix)) continue;
        if (!is_temp_directory_name(name.substr(0, name.size() - kLockSuffix.size()))) continue;
        lock_names.emplace_back(name);
    }
    ::closedir(listing);
    for (const std::string& lock_name : lock_names) remove_when_abandoned(base_fd.fd, base, lock_name);
}

}  // namespace

IoResult<TempDirectory> create_unique_temp_directory_in(const std::filesystem::path& given_base) {
    std::error_code code;
    const std::filesystem::path base = std::filesystem::absolute(given_base, code);
    if (code) return Err{creation_error(IoError::from_errno(code.value()), given_base)};
    auto opened = open_base(base);
    if (!opened) return Err{std::move(opened).error()};
    Descriptor base_fd(opened.value());
    int failure = EEXIST;
    for (int attempt = 0; attempt < kNameAttempts && failure == EEXIST; ++attempt) {
        // Every name and path the directory needs is made before anything
        // exists that would have to go again should an allocation fail.
        const std::string name = random_name();
        const std::string lock_name = name + std::string(kLockSuffix);
        TempDirectory made{base / name, kNoFile};

        // A lock file beside another program's directory of that name would
        // hand that directory to the sweeper, should this run die now.
        struct stat taken {};
        if (::fstatat(base_fd.fd, name.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) continue;
        if (errno != ENOENT) {
            failure = errno;
            break;
        }
        Descriptor lock(locked_anonymous_file(base_fd.fd));
        if (lock.fd >= 0 && !link_open_file(lock.fd, base_fd.fd, lock_name)) {
            if (errno == EEXIST) continue;
            // No name for it: the directory is then only not recognised
            // after a crash.
            ::close(lock.release());
        }
        if (::mkdirat(base_fd.fd, name.c_str(), 0700) == 0) {
            made.lock = lock.release();
            return made;
        }
        failure = errno;
        // The name is taken by a directory that is not ours, or nothing can
        // be made: this lock file locks nothing.
        if (lock.fd >= 0) ::unlinkat(base_fd.fd, lock_name.c_str(), 0);
    }
    return Err{creation_error(IoError::from_errno(failure), base)};
}

void unlock_temp_directory(const std::filesystem::path& directory, NativeFile lock, bool directory_gone) noexcept {
    if (lock == kNoFile) return;
    try {
        const std::filesystem::path lock_path = lock_path_of(directory);
        // Should a process the tool left behind have made the directory
        // again, its lock file stays, so that a later run removes it.
        struct stat found {};
        if (directory_gone && ::lstat(directory.c_str(), &found) != 0 && errno == ENOENT) {
            ::unlink(lock_path.c_str());
        }
    } catch (...) {
    }
    // Unlocked only once the name is gone, so no other run takes it for a
    // dead run's lock.
    ::close(static_cast<int>(lock));
}

void remove_abandoned_temp_directories_in(const std::filesystem::path& base) noexcept {
    try {
        std::error_code code;
        const std::filesystem::path absolute = std::filesystem::absolute(base, code);
        if (!code) remove_abandoned_in(absolute);
    } catch (...) {
        // The next run tries again.
    }
}

void remove_abandoned_temp_directories() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] { remove_abandoned_temp_directories_in(system_temp_directory()); });
    } catch (...) {
        // The next run tries again.
    }
}

}  // namespace golden::platform
