// Writing whole texts to file descriptors 1 and 2.
#include "output.hpp"

#include <unistd.h>

#include <cerrno>

namespace golden::vesk {

namespace {

void write_all(int fd, std::string_view text) {
    while (!text.empty()) {
        ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace

void write_stdout(std::string_view text) { write_all(STDOUT_FILENO, text); }

void write_stderr(std::string_view text) { write_all(STDERR_FILENO, text); }

}  // namespace golden::vesk
