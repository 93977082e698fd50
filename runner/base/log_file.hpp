// LogFile: a file created or emptied when opened, written in whole pieces and
// closed when released; the --logfile logs of runs and listings use it.
#pragma once

#include <filesystem>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/platform/files.hpp"

namespace golden {

class LogFile {
public:
    // Creates the file, or empties an existing one.
    [[nodiscard]] static IoResult<LogFile> create(const std::filesystem::path& path);

    LogFile(LogFile&& other) noexcept;
    LogFile& operator=(LogFile&& other) noexcept;
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile();

    [[nodiscard]] IoStatus write(std::string_view bytes) { return platform::write_all_to(file_, bytes); }

private:
    explicit LogFile(platform::NativeFile file) : file_(file) {}

    platform::NativeFile file_ = platform::kNoFile;
};

}  // namespace golden
