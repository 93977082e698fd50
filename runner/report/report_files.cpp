// The report files: the JSON event stream as the JSON report writes it, and a
// JUnit document with what report viewers and strict schemas need (timestamp,
// host name, times, failure messages, the output as the failure's text).
#include "runner/report/report_files.hpp"

#include <utility>

#include "runner/base/lossy_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/platform/executable_name.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/replace_file.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/json_text.hpp"
#include "runner/report/junit_text.hpp"

namespace golden {

namespace {

std::optional<std::filesystem::path> path_of(const Environment& environment, std::string_view name) {
    std::optional<std::string> value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

std::string two_digits(unsigned value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); }

IoError report_file_error(const std::filesystem::path& file, std::string_view variable, const IoError& error) {
    return IoError{error.kind, error.os_code,
                   "cannot write the report file " + utf8_of(file) + " named by " + std::string(variable) + ": " +
                       message_text(error)};
}

}  // namespace

ReportFilePaths report_file_paths(const Environment& environment) {
    ReportFilePaths paths;
    paths.junit = path_of(environment, "GOLDEN_JUNIT_FILE");
    paths.junit_variable = "GOLDEN_JUNIT_FILE";
    if (!paths.junit) {
        paths.junit = path_of(environment, "XML_OUTPUT_FILE");
        paths.junit_variable = "XML_OUTPUT_FILE";
    }
    paths.json = path_of(environment, "GOLDEN_JSON_FILE");
    return paths;
}

std::string junit_timestamp(std::chrono::system_clock::time_point when) {
    using namespace std::chrono;
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    std::string year = std::to_string(static_cast<int>(date.year()));
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two_digits(static_cast<unsigned>(date.month())) + "-" +
           two_digits(static_cast<unsigned>(date.day())) + "T" + two_digits(time.hours().count()) + ":" +
           two_digits(time.minutes().count()) + ":" + two_digits(static_cast<unsigned>(time.seconds().count()));
}

ReportFiles::ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host)
    : ReportFiles(std::move(paths), std::move(settings), std::move(host),
                  JunitFileSettings{.suite_name = platform::executable_name()}) {}

ReportFiles::ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host, JunitFileSettings junit)
    : paths_(std::move(paths)), settings_(std::move(settings)), junit_settings_(std::move(junit)),
      host_(std::move(host)) {
    if (junit_settings_.suite_name.empty()) junit_settings_.suite_name = JunitFileSettings{}.suite_name;
    json_ = std::make_unique<JsonReport>(ReportSink::plain(json_lines_), settings_);
}

IoStatus ReportFiles::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    run_start_ = Clock::now();
    timestamp_ = junit_timestamp(std::chrono::system_clock::now());
    if (IoStatus status = json_->report_run_start(count, shuffle_seed); status.failed()) return status;
    return write_files(nullptr);
}

IoStatus ReportFiles::report_case_start(const MarkedDescriptor& desc) {
    started_[desc.name()] = Clock::now();
    return json_->report_case_start(desc);
}

IoStatus ReportFiles::report_case_timeout(const MarkedDescriptor& desc) { return json_->report_case_timeout(desc); }

IoStatus ReportFiles::report_case_result(const CompletedCase& completed) {
    Clock::duration time{0};
    if (auto start = started_.find(completed.desc.name()); start != started_.end()) {
        time = Clock::now() - start->second;
        started_.erase(start);
    }
    entries_.push_back(Entry{completed, time});
    if (IoStatus status = json_->report_case_result(completed); status.failed()) return status;
    return write_files(nullptr);
}

IoResult<bool> ReportFiles::report_run_end(const RunSummary& summary) {
    auto verdict = json_->report_run_end(summary);
    if (!verdict.ok()) return verdict;
    if (IoStatus status = write_files(&summary); status.failed()) return Err{std::move(status).error()};
    return verdict;
}

IoStatus ReportFiles::write_files(const RunSummary* summary) {
    if (paths_.json) {
        if (IoStatus status = platform::replace_file(*paths_.json, json_lines_->bytes()); status.failed()) {
            return report_file_error(*paths_.json, paths_.json_variable, status.error());
        }
    }
    if (paths_.junit) {
        if (IoStatus status = platform::replace_file(*paths_.junit, junit_document(summary)); status.failed()) {
            return report_file_error(*paths_.junit, paths_.junit_variable, status.error());
        }
    }
    return {};
}

std::string ReportFiles::junit_document(const RunSummary* summary) const {
    std::vector<JunitFileCase> cases;
    cases.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        cases.push_back(JunitFileCase{&entry.completed, std::chrono::duration_cast<Nanoseconds>(entry.time)});
    }
    const Nanoseconds run_time = summary && summary->exec_time
                                     ? *summary->exec_time
                                     : std::chrono::duration_cast<Nanoseconds>(Clock::now() - run_start_);
    return junit_file_document(junit_settings_, cases, JunitFileRun{timestamp_, host_, run_time});
}

}  // namespace golden
