// Report files written beside the console report, for CI systems: the JSON
// event stream (GOLDEN_JSON_FILE) and a JUnit document that report viewers and
// strict schemas accept (GOLDEN_JUNIT_FILE, or XML_OUTPUT_FILE when that is
// unset, as a build system that collects one result file per test sets it).
//
// Each file is rewritten whole, through a temporary file renamed over it, when
// the run starts, after every finished case and when the run ends, so that a
// run that fails, breaks off or is interrupted leaves a complete file holding
// the cases that finished.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runner/base/environment.hpp"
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

// Listens to a run like a formatter and keeps the report files up to date.
// Case times are measured here from start to result, so the other reports
// stay as they are.
class ReportFiles : public ReportFormatter {
public:
    using Clock = std::chrono::steady_clock;

    // The JUnit document names its suite after the running executable.
    ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host);
    ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host, JunitFileSettings junit);

    IoStatus begin_listing() override { return {}; }
    IoStatus report_listed_case(const CaseDescriptor&, std::string_view) override { return {}; }
    IoStatus end_listing(const ListingCounts&) override { return {}; }

    IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) override;
    IoStatus report_case_start(const MarkedDescriptor& desc) override;
    IoStatus report_case_timeout(const MarkedDescriptor& desc) override;
    IoStatus report_case_result(const CompletedCase& completed) override;
    IoResult<bool> report_run_end(const RunSummary& summary) override;

    // The JUnit document for the cases finished so far; `summary` gives the
    // counts once the run has ended.
    std::string junit_document(const RunSummary* summary) const;

private:
    struct Entry {
        CompletedCase completed;
        Clock::duration time;
    };

    IoStatus write_files(const RunSummary* summary);

    ReportFilePaths paths_;
    ReportSettings settings_;
    JunitFileSettings junit_settings_;
    std::string host_;
    std::string timestamp_;
    Clock::time_point run_start_{};
    std::shared_ptr<MemoryOutput> json_lines_ = std::make_shared<MemoryOutput>();
    std::unique_ptr<ReportFormatter> json_;
    std::map<std::string, Clock::time_point> started_;
    std::vector<Entry> entries_;
};

}  // namespace golden
