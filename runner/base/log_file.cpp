// Creating, writing and closing log files.
#include "runner/base/log_file.hpp"

#include <utility>

namespace golden {

IoResult<LogFile> LogFile::create(const std::filesystem::path& path) {
    auto file = platform::create_file_for_writing(path);
    if (!file) return Err{std::move(file).error()};
    return LogFile(file.value());
}

// The source is left with kNoFile, so the handle has one owner and is not closed twice.
LogFile::LogFile(LogFile&& other) noexcept : file_(std::exchange(other.file_, platform::kNoFile)) {}

LogFile& LogFile::operator=(LogFile&& other) noexcept {
    // Without this check a self-move would close the file and then keep the closed handle.
    if (this != &other) {
        platform::close_file(file_);
        file_ = std::exchange(other.file_, platform::kNoFile);
    }
    return *this;
}

LogFile::~LogFile() { platform::close_file(file_); }

}  // namespace golden
