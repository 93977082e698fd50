// The tool's system calls on POSIX.
#include "platform.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace golden::vesk {

namespace {

// Implements the platform layer with plain POSIX calls. Stream writes go through write_all, which
// gives up silently on an error, while reading and file replacement return error text built from
// errno. Calls interrupted by a signal are repeated. replace_file fills a temporary file and
// renames it into place as its last step.
void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

std::string failure(std::string_view what, const std::filesystem::path& path, int code) {
    return std::string(what) + " " + utf8_of(path) + ": " + std::strerror(code);
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    // An argc of 0 means there is no program name to skip, and the result is an empty list.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void use_binary_standard_streams() {}

void write_standard_output(std::string_view text) { write_all(STDOUT_FILENO, text); }

void write_standard_error(std::string_view text) { write_all(STDERR_FILENO, text); }

InputRead read_standard_input() {
    std::string text;
    char chunk[8192];
    while (true) {
        ssize_t count = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return InputRead{std::nullopt, std::strerror(errno)};
        // A read of 0 bytes is the end of input; the text is set even when nothing was read, which
        // tells empty input from a failure.
        if (count == 0) return InputRead{std::move(text), {}};
        text.append(chunk, static_cast<std::size_t>(count));
    }
}

std::optional<std::string> environment_variable(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::string(value);
}

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

ErrorText replace_file(const std::filesystem::path& file, std::string_view contents) {
    // The temporary file sits in the target's own directory because rename cannot cross file
    // systems. mkostemp replaces the six X's in this string, so afterwards it holds the real name.
    std::string temporary = (file.parent_path() / ("." + file.filename().string() + ".XXXXXX")).string();
    int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) return failure("cannot create a temporary file for", file, errno);
    while (!contents.empty()) {
        ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // The code is saved before close and unlink, which may change errno. A write of 0
            // bytes sets no errno, so EIO stands in for it.
            int code = written < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(temporary.c_str());
            return failure("cannot write", temporary, code);
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    // The contents are flushed before the rename, so that a crash does not leave the final name on
    // a file whose data had not reached the disk.
    if (::fsync(fd) != 0 || ::close(fd) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failure("cannot write", temporary, code);
    }
    if (::rename(temporary.c_str(), file.c_str()) != 0) {
        int code = errno;
        ::unlink(temporary.c_str());
        return failure("cannot replace", file, code);
    }
    return std::nullopt;
}

}  // namespace golden::vesk
