// Output files on POSIX: stat(2) and readlink(2) to see what a path names,
// O_EXCL temporaries renamed over regular files, and devices and fifos opened
// without O_CREAT or O_TRUNC.
#include "runner/platform/output_file.hpp"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <memory>
#include <system_error>
#include <utility>

#include "runner/platform/replace_file.hpp"
#include "runner/platform/system_errors.hpp"
#include "runner/values/utf8_path.hpp"

namespace golden::platform {

namespace {

// Links followed at most, as the system itself allows before ELOOP.
constexpr int kLinksAtMost = 40;

std::atomic<unsigned long> temporary_counter{0};

FileIdentity identity_of(const struct stat& st) {
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// What a file that cannot take an output is, for the refusal.
std::string kind_text(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISLNK(mode)) return "a symbolic link";
    return "neither a regular file, a character device nor a fifo";
}

IoError refusal(mode_t mode) {
    return IoError::custom(IoErrorKind::InvalidInput,
                           "it is " + kind_text(mode) + "; only a regular file, a character device or a fifo can be written");
}

IoResult<std::filesystem::path> real_path(const std::filesystem::path& path) {
    std::unique_ptr<char, decltype(&::free)> real(::realpath(path.c_str(), nullptr), &::free);
    if (!real) return Err{IoError::from_errno(errno)};
    return std::filesystem::path(real.get());
}

IoResult<std::filesystem::path> link_target(const std::filesystem::path& link) {
    std::string buffer(PATH_MAX, '\0');
    const ssize_t size = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (size < 0) return Err{IoError::from_errno(errno)};
    buffer.resize(static_cast<std::size_t>(size));
    return std::filesystem::path(buffer);
}

// Nothing at `path`: the free name its links lead to, in a directory that exists.
IoResult<OutputTarget> free_name_of(std::filesystem::path name) {
    for (int hops = 0; hops <= kLinksAtMost; ++hops) {
        struct stat st {};
        if (::lstat(name.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode)) {
                return Err{IoError::custom(IoErrorKind::Other, "the path changed while it was looked at")};
            }
            auto target = link_target(name);
            if (!target.ok()) return Err{std::move(target).error()};
            name = target.value().is_absolute() ? target.value() : name.parent_path() / target.value();
            continue;
        }
        if (errno != ENOENT) return Err{IoError::from_errno(errno)};
        const std::filesystem::path file_name = name.filename();
        if (file_name.empty() || file_name == "." || file_name == "..") return Err{refusal(S_IFDIR)};
        const std::filesystem::path directory = name.parent_path().empty() ? "." : name.parent_path();
        auto real = real_path(directory);
        if (!real.ok()) {
            IoError error = std::move(real).error();
            error.message = "the directory " + utf8_of(directory) + " cannot be used: " + message_text(error);
            error.os_code.reset();
            return Err{std::move(error)};
        }
        return OutputTarget{real.value() / file_name, OutputKind::Replaced, std::nullopt};
    }
    return Err{IoError::from_errno(ELOOP)};
}

}  // namespace

IoResult<OutputTarget> resolve_output_target(const std::filesystem::path& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return free_name_of(path);
        return Err{IoError::from_errno(errno)};
    }
    if (S_ISREG(st.st_mode)) {
        auto real = real_path(path);
        if (!real.ok()) return Err{std::move(real).error()};
        return OutputTarget{real.value(), OutputKind::Replaced, identity_of(st)};
    }
    // Opened by the path as given: a link such as /dev/stdout leads to the
    // stream's own pipe or terminal, which no resolved name would.
    if (S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode)) return OutputTarget{path, OutputKind::InPlace, identity_of(st)};
    return Err{refusal(st.st_mode)};
}

std::vector<OwnFile> files_the_run_keeps() {
    std::vector<OwnFile> kept;
    struct stat st {};
    if (::stat("/proc/self/exe", &st) == 0) kept.push_back({identity_of(st), "the running executable"});
    if (::fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        kept.push_back({identity_of(st), "the file that standard output writes to"});
    }
    if (::fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode)) {
        kept.push_back({identity_of(st), "the file that standard error writes to"});
    }
    return kept;
}

IoResult<OutputFile> OutputFile::open(const OutputTarget& target) {
    OutputFile output(target);
    if (target.kind == OutputKind::InPlace) {
        // O_NONBLOCK: a fifo without a reader fails with ENXIO instead of
        // waiting for one, and a terminal line does not wait for a carrier.
        int fd;
        do {
            fd = ::open(target.path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        } while (fd < 0 && errno == EINTR);
        if (fd < 0) {
            if (errno == ENXIO) {
                return Err{IoError{IoErrorKind::BrokenPipe, ENXIO, "no process has the fifo open for reading"}};
            }
            return Err{IoError::from_errno(errno)};
        }
        output.file_ = fd;
        struct stat st {};
        if (::fstat(fd, &st) != 0) return Err{IoError::from_errno(errno)};
        // Replaced by something else since it was looked at: writing in
        // place would overwrite it from its start.
        if (!S_ISCHR(st.st_mode) && !S_ISFIFO(st.st_mode)) {
            return Err{IoError::custom(IoErrorKind::Other, "the path changed while it was looked at")};
        }
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return Err{IoError::from_errno(errno)};
        return output;
    }
    const std::string prefix = "." + target.path.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
    for (;;) {
        std::filesystem::path temporary =
            target.path.parent_path() / (prefix + std::to_string(temporary_counter.fetch_add(1)));
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            output.file_ = fd;
            output.temporary_ = std::move(temporary);
            return output;
        }
        // Taken by a temporary of another writer in this process.
        if (errno != EEXIST && errno != EINTR) return Err{IoError::from_errno(errno)};
    }
}

void OutputFile::discard() noexcept {
    if (file_ != kNoFile) ::close(static_cast<int>(std::exchange(file_, kNoFile)));
    if (!temporary_.empty()) ::unlink(std::exchange(temporary_, {}).c_str());
}

IoStatus OutputFile::commit() {
    if (file_ == kNoFile) return IoError::custom(IoErrorKind::Other, "the file is already closed");
    const int fd = static_cast<int>(file_);
    if (temporary_.empty()) {
        file_ = kNoFile;
        if (::close(fd) != 0 && errno != EINTR) return IoError::from_errno(errno);
        return {};
    }
    // Only a regular file or a free name is replaced, whatever came to the
    // name while the file was written; a replaced file keeps its permissions.
    struct stat old {};
    if (::lstat(target_.path.c_str(), &old) == 0) {
        if (!S_ISREG(old.st_mode)) {
            discard();
            return refusal(old.st_mode);
        }
        if (::fchmod(fd, old.st_mode & 07777) != 0) {
            IoError error = IoError::from_errno(errno);
            discard();
            return error;
        }
    } else if (errno != ENOENT) {
        IoError error = IoError::from_errno(errno);
        discard();
        return error;
    }
    if (::fsync(fd) != 0) {
        IoError error = IoError::from_errno(errno);
        discard();
        return error;
    }
    file_ = kNoFile;
    if (::close(fd) != 0 && errno != EINTR) {
        IoError error = IoError::from_errno(errno);
        discard();
        return error;
    }
    if (::rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        IoError error = IoError::from_errno(errno);
        discard();
        return error;
    }
    temporary_.clear();
    sync_directory(target_.path.parent_path());
    return {};
}

}  // namespace golden::platform
