// The lock files of temporary directories on Linux. The lock file is made as
// an anonymous file (O_TMPFILE), locked, and only then given its name, so no
// other run ever sees it unlocked while its owner lives: a run that finds it
// unlocked knows the owner is gone. flock locks belong to the open file, which
// is close-on-exec, so no tool and no guard holds one.
//
// Linux-only: O_TMPFILE and linking an open file through /proc/self/fd.
#include "runner/platform/temp_directory.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "runner/platform/guard.hpp"
#include "runner/platform/remove_tree.hpp"

namespace golden::platform {

namespace {

constexpr std::string_view kLockSuffix = ".sandbox-lock";

std::filesystem::path lock_path_of(const std::filesystem::path& directory) {
    std::filesystem::path lock = directory;
    lock += std::string(kLockSuffix);
    return lock;
}

// ".tmp" and six letters or digits, as mkdtemp draws them.
bool is_temp_directory_name(std::string_view name) {
    if (name.size() != 10 || !name.starts_with(".tmp")) return false;
    for (char c : name.substr(4)) {
        const bool letter_or_digit = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter_or_digit) return false;
    }
    return true;
}

bool same_file(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Gives the open anonymous file `fd` the name `path`.
bool link_open_file(int fd, const std::string& path) {
    // Allowed to privileged processes only; the /proc path works for everyone.
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return true;
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// Removes the directory `name` in `base` and its lock file `lock_name` when
// the lock file is ours, unlocked, and still the file that was locked.
void remove_when_abandoned(int base_fd, const std::filesystem::path& base, const std::string& lock_name) {
    int lock = ::openat(base_fd, lock_name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (lock < 0) return;
    struct stat locked {};
    struct stat named {};
    const bool ours = ::fstat(lock, &locked) == 0 && S_ISREG(locked.st_mode) && locked.st_uid == ::geteuid();
    if (!ours || ::flock(lock, LOCK_EX | LOCK_NB) != 0) {
        ::close(lock);
        return;
    }
    // Another run may have cleaned up the same directory in the meantime.
    if (::fstatat(base_fd, lock_name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(locked, named)) {
        ::close(lock);
        return;
    }
    const std::string directory = lock_name.substr(0, lock_name.size() - kLockSuffix.size());
    struct stat found {};
    bool removed = true;
    if (::fstatat(base_fd, directory.c_str(), &found, AT_SYMLINK_NOFOLLOW) == 0) {
        removed = S_ISDIR(found.st_mode) && found.st_uid == ::geteuid() && remove_tree(base / directory).ok();
    }
    // A directory that could not go keeps its lock file, for the next run.
    if (removed) ::unlinkat(base_fd, lock_name.c_str(), 0);
    ::close(lock);
}

void remove_abandoned_in(const std::filesystem::path& base) {
    int base_fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base_fd < 0) return;
    int listed = ::dup(base_fd);
    DIR* listing = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (listing == nullptr) {
        if (listed >= 0) ::close(listed);
        ::close(base_fd);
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
    for (const std::string& lock_name : lock_names) remove_when_abandoned(base_fd, base, lock_name);
    ::close(base_fd);
}

}  // namespace

NativeFile lock_temp_directory(const std::filesystem::path& directory) noexcept {
    try {
        const std::filesystem::path lock_path = lock_path_of(directory);
        int fd = ::open(directory.parent_path().c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0) return kNoFile;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || !link_open_file(fd, lock_path.string())) {
            ::close(fd);
            return kNoFile;
        }
        guard_directory(lock_path.string());
        return fd;
    } catch (...) {
        return kNoFile;
    }
}

void unlock_temp_directory(const std::filesystem::path& directory, NativeFile lock, bool directory_gone) noexcept {
    if (lock == kNoFile) return;
    try {
        const std::filesystem::path lock_path = lock_path_of(directory);
        if (directory_gone) ::unlink(lock_path.c_str());
        release_directory(lock_path.string());
    } catch (...) {
    }
    // Unlocked only once the name is gone, so no other run takes it for a
    // dead run's lock.
    ::close(static_cast<int>(lock));
}

void remove_abandoned_temp_directories() noexcept {
    static std::once_flag once;
    try {
        std::call_once(once, [] {
            std::error_code code;
            std::filesystem::path base = std::filesystem::absolute(system_temp_directory(), code);
            if (!code) remove_abandoned_in(base);
        });
    } catch (...) {
        // The next run tries again.
    }
}

}  // namespace golden::platform
