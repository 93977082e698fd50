// RunLog: the --logfile log, one line per case result, no colours, no header
// and no summary. Tools read these lines, so their layout is a wire format.
#pragma once

#include <filesystem>
#include <string>

#include "runner/values/io_error.hpp"
#include "runner/base/log_file.hpp"
#include "runner/base/records.hpp"

namespace golden {

// "ok NAME", "failed: MESSAGE NAME", ..., with " <0.153s>" when the case was
// timed, and a line end.
std::string run_log_line(const CompletedCase& completed);

class RunLog {
public:
    // Creates the file, or empties an existing one.
    static IoResult<RunLog> create(const std::filesystem::path& path);

    IoStatus log_result(const CompletedCase& completed);

private:
    explicit RunLog(LogFile file) : file_(std::move(file)) {}

    LogFile file_;
};

}  // namespace golden
