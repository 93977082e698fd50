// LogFile: a file created or emptied when opened, written in whole pieces and
// closed when released; the --logfile logs of runs and listings use it.
#pragma once

#include <filesystem>
#include <string_view>

#include "runner/base/io_error.hpp"

namespace golden {

// Writes all of `bytes` to the descriptor, retrying short writes and
// interruptions, without allocating, so signal handlers can use it too.
// Answers 0, the errno value of a failed write, or kWroteNothing when the
// descriptor took no bytes.
inline constexpr int kWroteNothing = -1;
int write_fully(int fd, std::string_view bytes) noexcept;

// The same, with the failure as an error value.
IoStatus write_all_to(int fd, std::string_view bytes);

class LogFile {
public:
    // Creates the file, or empties an existing one.
    static IoResult<LogFile> create(const std::filesystem::path& path);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    IoStatus write(std::string_view bytes) { return write_all_to(fd_, bytes); }

private:
    explicit LogFile(int fd) : fd_(fd) {}

    int fd_ = -1;
};

}  // namespace golden
