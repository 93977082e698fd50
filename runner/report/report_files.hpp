// Report files written beside the console report, for CI systems: the JSON
// event stream (GOLDEN_JSON_FILE) and a JUnit document that report viewers and
// strict schemas accept (GOLDEN_JUNIT_FILE, or XML_OUTPUT_FILE when that is
// unset, as a build system that collects one result file per test sets it).
//
// A report file that is a regular file (or a free name) is replaced whole,
// through a temporary file renamed over it, when the run starts and when it
// ends; a run that breaks off or is interrupted writes it then instead, so a
// reader always finds a complete file. The JSON stream is appended to its
// temporary as events come, the JUnit document written once: the cost is that
// of the final files. A character device or a fifo is written in place (the
// stream as it comes, the document at the end). Anything else, one file for
// both reports, and a file of the run's own (its executable, the file its
// standard output or error writes to) are refused before the run starts.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/environment.hpp"
#include "runner/platform/output_file.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

struct ReportFilePaths {
    std::optional<std::filesystem::path> junit;
    std::optional<std::filesystem::path> json;
    // The variable each path came from, for error messages.
    std::string junit_variable;
    std::string json_variable = "GOLDEN_JSON_FILE";

    bool any() const { return junit || json; }
};

// GOLDEN_JUNIT_FILE (else XML_OUTPUT_FILE) and GOLDEN_JSON_FILE; an empty
// value counts as unset.
ReportFilePaths report_file_paths(const Environment& environment);

// "YYYY-MM-DDTHH:MM:SS" in UTC, without a zone, as the JUnit timestamp.
std::string junit_timestamp(std::chrono::system_clock::time_point when);

class PendingBytes;

// Listens to a run like a formatter and writes the report files. Case times
// are measured here from start to result, so the other reports stay as they
// are.
class ReportFiles : public ReportListener {
public:
    using Clock = std::chrono::steady_clock;

    // The JUnit document names its suite after the running executable.
    ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host);
    ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host, JunitFileSettings junit);

    // Looks at what each variable names, refuses what a report may not be
    // written to, removes the temporaries of runs that were killed and opens
    // devices and fifos. Before the run, so that a refusal comes before any
    // case; the run's start calls it when nothing has.
    [[nodiscard]] IoStatus open();

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

    // A run that started but did not reach its end (interrupted, or broken
    // off by an error): writes the files with the cases that finished and no
    // counts. Nothing once the run has ended or the files have failed.
    [[nodiscard]] IoStatus write_unended();

    // The error that stopped the report files, once one has.
    const std::optional<IoError>& failure() const { return failure_; }

    // The JUnit document for the cases finished so far; `summary` gives the
    // counts once the run has ended.
    std::string junit_document(const RunSummary* summary) const;

private:
    struct Entry {
        CompletedCase completed;
        Clock::duration time;
    };

    struct File {
        std::filesystem::path named;  // as the variable gave it, for messages
        std::string variable;
        platform::OutputTarget target;
        std::optional<platform::OutputFile> output;  // the stream being written, or the open device
    };

    IoStatus fail(const File& file, IoError error);
    IoStatus refuse_files_of_the_run(const File& file);
    IoStatus start_files();
    IoStatus append_json();
    IoStatus write_whole(File& file, std::string_view bytes);
    IoStatus end_files(const RunSummary* summary);

    ReportFilePaths paths_;
    ReportSettings settings_;
    JunitFileSettings junit_settings_;
    std::string host_;
    std::string timestamp_;
    Clock::time_point run_start_{};
    std::optional<File> json_file_;
    std::optional<File> junit_file_;
    bool opened_ = false;
    bool run_started_ = false;
    bool ended_ = false;
    std::optional<IoError> failure_;
    std::shared_ptr<PendingBytes> json_lines_;
    std::unique_ptr<ReportFormatter> json_;
    std::map<std::string, Clock::time_point> started_;
    std::vector<Entry> entries_;
};

}  // namespace golden
