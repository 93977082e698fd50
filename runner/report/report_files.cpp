// The report files: the JSON event stream as the JSON report writes it, and a
// JUnit document with what report viewers and strict schemas need (timestamp,
// host name, times, failure messages, the output as the failure's text).
#include "runner/report/report_files.hpp"

#include <utility>

#include "runner/base/lossy_text.hpp"
#include "runner/values/utf8_path.hpp"
#include "runner/platform/executable_name.hpp"
#include "runner/platform/files.hpp"
#include "runner/platform/output_file.hpp"
#include "runner/report/json_report.hpp"
#include "runner/report/json_text.hpp"
#include "runner/report/junit_text.hpp"

namespace golden {

namespace {

// Writes a run's JSON event stream and JUnit document to the files that environment variables
// name. JSON events pass through an inner JsonReport into a memory buffer, whose new lines are
// then moved to the file; finished cases are kept in entries_, from which the JUnit document is
// built. The targets are resolved first, the files started with the run, and the remaining bytes
// committed at its end. File errors are kept in failure_, which stops a later attempt to write an
// unended run.
std::optional<std::filesystem::path> path_of(const Environment& environment, std::string_view name) {
    std::optional<std::string> value = environment.get(name);
    if (!value || value->empty()) return std::nullopt;
    return path_from_utf8(*value);
}

// Pads to two characters, so 7 gives "07". The value must be below 100, because value / 10 has to
// be a single digit.
std::string two_digits(unsigned value) { return std::string(1, char('0' + value / 10)) + char('0' + value % 10); }

// Keeps the error's kind and system code and rewrites only the message, so a caller can still tell
// errors apart by kind.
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
    // Rounds down and not towards zero, so a time before 1970 also falls in the right second and
    // day: half a second before the epoch becomes 23:59:59 of the day before.
    const auto seconds = floor<std::chrono::seconds>(when);
    const auto day = floor<days>(seconds);
    const year_month_day date(day);
    const hh_mm_ss time(seconds - day);
    std::string year = std::to_string(static_cast<int>(date.year()));
    // Year 987 becomes "0987". The length is compared first because 4 - size() is unsigned and
    // would wrap round for a year of five digits.
    year.insert(0, year.size() < 4 ? 4 - year.size() : 0, '0');
    return year + "-" + two_digits(static_cast<unsigned>(date.month())) + "-" +
           two_digits(static_cast<unsigned>(date.day())) + "T" + two_digits(time.hours().count()) + ":" +
           two_digits(time.minutes().count()) + ":" + two_digits(static_cast<unsigned>(time.seconds().count()));
}

// The JSON report's lines since they were last taken, to be appended to the
// stream's file: the whole stream is never held or written twice.
class PendingBytes : public ByteOutput {
public:
    IoStatus write(std::string_view bytes) override {
        bytes_.append(bytes);
        return {};
    }
    IoStatus flush() override { return {}; }
    // Leaves the buffer empty, so each line is handed out once.
    std::string take() { return std::exchange(bytes_, {}); }

private:
    std::string bytes_;
};

ReportFiles::ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host)
    : ReportFiles(std::move(paths), std::move(settings), std::move(host),
                  JunitFileSettings{.suite_name = platform::executable_name()}) {}

ReportFiles::ReportFiles(ReportFilePaths paths, ReportSettings settings, std::string host, JunitFileSettings junit)
    : paths_(std::move(paths)),
      settings_(std::move(settings)),
      junit_settings_(std::move(junit)),
      host_(std::move(host)),
      json_lines_(std::make_shared<PendingBytes>()) {
    // An empty suite name, such as an executable name that came back empty, gives way to the
    // default of JunitFileSettings.
    if (junit_settings_.suite_name.empty()) junit_settings_.suite_name = JunitFileSettings{}.suite_name;
    // The sink shares the buffer with json_lines_, so whatever the JSON report writes can be taken
    // from there after each event.
    json_ = std::make_unique<JsonReport>(ReportSink::plain(json_lines_), settings_);
}

// Records the error for failure() and returns the same one, so a caller can report and leave in
// one step.
IoStatus ReportFiles::fail(const File& file, IoError error) {
    failure_ = report_file_error(file.named, file.variable, error);
    return *failure_;
}

// The executable, or the regular file that standard output writes to, would
// be lost to the report; a device or fifo stream is written in place instead.
IoStatus ReportFiles::refuse_files_of_the_run(const File& file) {
    // A target without an identity has nothing to compare and passes.
    if (file.target.kind != platform::OutputKind::Replaced || !file.target.identity) return {};
    for (const platform::OwnFile& own : platform::files_the_run_keeps()) {
        if (own.identity == *file.target.identity) {
            return fail(file, IoError::custom(IoErrorKind::InvalidInput, "it is " + own.what));
        }
    }
    return {};
}

IoStatus ReportFiles::open() {
    // A repeated call does no work again and gives the stored failure or success. The run's start
    // relies on this, since it calls open() whether or not the caller already has.
    if (opened_) return failure_ ? IoStatus(*failure_) : IoStatus{};
    opened_ = true;
    struct Named {
        const std::optional<std::filesystem::path>& path;
        const std::string& variable;
        std::optional<File>& file;
    };
    for (const Named& named : {Named{paths_.junit, paths_.junit_variable, junit_file_},
                               Named{paths_.json, paths_.json_variable, json_file_}}) {
        if (!named.path) continue;
        // Built before the target is resolved, because fail() needs the path and the variable for
        // its message.
        File file{*named.path, named.variable, {}, std::nullopt};
        auto target = platform::resolve_output_target(*named.path);
        if (!target.ok()) return fail(file, std::move(target).error());
        file.target = std::move(target).value();
        if (IoStatus refused = refuse_files_of_the_run(file); refused.failed()) return refused;
        named.file = std::move(file);
    }
    if (junit_file_ && json_file_) {
        const platform::OutputTarget& junit = junit_file_->target;
        const platform::OutputTarget& json = json_file_->target;
        // When the JUnit target has an identity, the identities decide, which also finds one file
        // under two paths. When neither has one, the resolved paths are compared. When only one
        // has, the files differ.
        if (junit.identity ? junit.identity == json.identity : !json.identity && junit.path == json.path) {
            failure_ = IoError::custom(IoErrorKind::InvalidInput,
                                       junit_file_->variable + " and " + json_file_->variable + " name one file, " +
                                           utf8_of(*paths_.junit) +
                                           (*paths_.junit == *paths_.json ? "" : " and " + utf8_of(*paths_.json)) +
                                           "; each report needs a file of its own");
            return *failure_;
        }
    }
    // Starts only after both targets have passed the checks, so a refusal of either one leaves no
    // device opened and no temporaries removed.
    for (std::optional<File>* file : {&junit_file_, &json_file_}) {
        if (!*file) continue;
        if ((*file)->target.kind == platform::OutputKind::Replaced) {
            // Left by a run that was killed while it wrote; a failure to look
            // only leaves them where they are.
            (void)platform::remove_abandoned_temporaries_of((*file)->target.path);
            continue;
        }
        auto output = platform::OutputFile::open((*file)->target);
        if (!output.ok()) return fail(**file, std::move(output).error());
        (*file)->output = std::move(output).value();
    }
    return {};
}

// Opens, fills and commits one output in a single step, for targets of the Replaced kind. An error
// before the commit leaves the named file with its earlier content.
IoStatus ReportFiles::write_whole(File& file, std::string_view bytes) {
    auto output = platform::OutputFile::open(file.target);
    if (!output.ok()) return fail(file, std::move(output).error());
    if (IoStatus written = output.value().append(bytes); written.failed()) return fail(file, written.error());
    if (IoStatus committed = output.value().commit(); committed.failed()) return fail(file, committed.error());
    return {};
}

// A regular file is replaced at once with the run's start (no stale report
// of an earlier run outlives a run that is killed); the JSON stream then goes
// on in a temporary of its own.
IoStatus ReportFiles::start_files() {
    run_started_ = true;
    const std::string start = json_lines_->take();
    if (json_file_) {
        if (json_file_->target.kind == platform::OutputKind::Replaced) {
            // The start is written twice on purpose: here to the named file, for readers during
            // the run, and below to the new temporary, which must hold the whole stream because
            // its commit replaces that file.
            if (IoStatus written = write_whole(*json_file_, start); written.failed()) return written;
            auto stream = platform::OutputFile::open(json_file_->target);
            if (!stream.ok()) return fail(*json_file_, std::move(stream).error());
            json_file_->output = std::move(stream).value();
        }
        if (IoStatus written = json_file_->output->append(start); written.failed()) {
            return fail(*json_file_, written.error());
        }
    }
    if (junit_file_ && junit_file_->target.kind == platform::OutputKind::Replaced) {
        // No case has finished yet, so this document has no case entries. A device gets nothing
        // now, since what is written there cannot be replaced at the end.
        return write_whole(*junit_file_, junit_document(nullptr));
    }
    return {};
}

IoStatus ReportFiles::append_json() {
    // Taken before the checks, so that the buffer does not grow through the run when no JSON file
    // is named.
    std::string lines = json_lines_->take();
    if (!json_file_ || !json_file_->output || lines.empty()) return {};
    if (IoStatus written = json_file_->output->append(lines); written.failed()) return fail(*json_file_, written.error());
    return {};
}

IoStatus ReportFiles::end_files(const RunSummary* summary) {
    // Set before any writing, so write_unended() does not try again after an end that failed.
    ended_ = true;
    if (IoStatus appended = append_json(); appended.failed()) return appended;
    if (json_file_ && json_file_->output) {
        IoStatus committed = json_file_->output->commit();
        // The output is dropped whether or not the commit worked; the error is looked at
        // afterwards.
        json_file_->output.reset();
        if (committed.failed()) return fail(*json_file_, committed.error());
    }
    if (!junit_file_) return {};
    if (junit_file_->target.kind == platform::OutputKind::Replaced) return write_whole(*junit_file_, junit_document(summary));
    IoStatus written = junit_file_->output->append(junit_document(summary));
    // The commit is skipped after a failed append, so written holds the first error.
    if (written.ok()) written = junit_file_->output->commit();
    junit_file_->output.reset();
    if (written.failed()) return fail(*junit_file_, written.error());
    return {};
}

IoStatus ReportFiles::report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) {
    if (IoStatus opened = open(); opened.failed()) return opened;
    // The steady clock measures the duration, untouched by changes to the system time; the system
    // clock only supplies the date in the document.
    run_start_ = Clock::now();
    timestamp_ = junit_timestamp(std::chrono::system_clock::now());
    // Must come before start_files(), which takes the lines this call puts in the buffer.
    if (IoStatus status = json_->report_run_start(count, shuffle_seed); status.failed()) return status;
    return start_files();
}

IoStatus ReportFiles::report_case_start(const MarkedDescriptor& desc) {
    // Keyed by name, so a second start under the same name replaces the first time.
    started_[desc.name()] = Clock::now();
    if (IoStatus status = json_->report_case_start(desc); status.failed()) return status;
    return append_json();
}

IoStatus ReportFiles::report_case_timeout(const MarkedDescriptor& desc) {
    if (IoStatus status = json_->report_case_timeout(desc); status.failed()) return status;
    return append_json();
}

IoStatus ReportFiles::report_case_result(const CompletedCase& completed) {
    // Stays zero for a result whose start was not heard.
    Clock::duration time{0};
    if (auto start = started_.find(completed.desc.name()); start != started_.end()) {
        time = Clock::now() - start->second;
        // Keeps the map to the cases still running.
        started_.erase(start);
    }
    // A copy is kept because the argument is lent only for this call, while the document is built
    // later.
    entries_.push_back(Entry{completed, time});
    if (IoStatus status = json_->report_case_result(completed); status.failed()) return status;
    return append_json();
}

IoResult<bool> ReportFiles::report_run_end(const RunSummary& summary) {
    auto verdict = json_->report_run_end(summary);
    if (!verdict.ok()) return verdict;
    // Follows the JSON report's own end, so that its last lines are in the buffer when end_files()
    // appends and commits. A verdict of false does not prevent this.
    if (IoStatus status = end_files(&summary); status.failed()) return Err{std::move(status).error()};
    return verdict;
}

IoStatus ReportFiles::write_unended() {
    if (!run_started_ || ended_ || failure_) return {};
    return end_files(nullptr);
}

std::string ReportFiles::junit_document(const RunSummary* summary) const {
    std::vector<JunitFileCase> cases;
    cases.reserve(entries_.size());
    for (const Entry& entry : entries_) {
        // Points into entries_ without copying, which holds because entries_ does not change while
        // the document is built.
        cases.push_back(JunitFileCase{&entry.completed, std::chrono::duration_cast<Nanoseconds>(entry.time)});
    }
    // Uses the run's own measured time when the summary has one, otherwise the time since the
    // start. An unended run therefore shows how long it had lasted when the document was written.
    const Nanoseconds run_time = summary && summary->exec_time
                                     ? *summary->exec_time
                                     : std::chrono::duration_cast<Nanoseconds>(Clock::now() - run_start_);
    return junit_file_document(junit_settings_, cases, JunitFileRun{timestamp_, host_, run_time});
}

}  // namespace golden
