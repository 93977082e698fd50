// RunLog: the --logfile log, one more listener of the report's events. A run
// gets one line per case result, a listing one line per listed case; no
// colours, no header and no summary. Tools read these lines, so their layout
// is a wire format.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/base/log_file.hpp"
#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// "ok NAME", "failed: MESSAGE NAME", ..., with " <0.153s>" when the case was
// timed, and a line end.
std::string run_log_line(const CompletedCase& completed);

// "KIND NAME" and a line end, for a listed case.
std::string listing_log_line(std::string_view kind_word, std::string_view name);

class RunLog final : public ReportListener {
public:
    // Creates the file, or empties an existing one.
    static IoResult<RunLog> create(const std::filesystem::path& path);

    IoStatus log_result(const CompletedCase& completed);

    // The listener's side: the log hears results and listed cases only.
    IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) override;
    IoStatus report_case_result(const CompletedCase& completed) override { return log_result(completed); }

private:
    explicit RunLog(LogFile file) : file_(std::move(file)) {}

    LogFile file_;
};

}  // namespace golden
