// Listing the cases: selection without admission, the kind word and counts of
// each case, and the listing log file.
#include "runner/selection/listing.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "runner/base/log_file.hpp"
#include "runner/selection/selection.hpp"

namespace golden {

namespace {

// WIRE FORMAT: the listing log holds one "KIND NAME" line per listed case;
// tools read these lines.
IoStatus write_log_line(LogFile& log, std::string_view kind_word, std::string_view name) {
    std::string line;
    line.append(kind_word).append(" ").append(name).append("\n");
    return log.write(line);
}

std::string_view kind_word(const CaseDescriptor& desc) { return is_benchmark(desc) ? "benchmark" : "test"; }

}  // namespace

IoStatus list_cases(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& writer) {
    std::optional<LogFile> log;
    if (options.logfile) {
        auto opened = LogFile::create(*options.logfile);
        if (!opened) return std::move(opened).error();
        log.emplace(std::move(opened).value());
    }

    if (IoStatus status = writer.begin_listing(); status.failed()) return status;

    ListingCounts counts;
    for (const CaseDescriptor& desc : select_cases(options, table)) {
        const std::string_view kind = kind_word(desc);
        ++(is_benchmark(desc) ? counts.benchmarks : counts.tests);
        if (desc.ignore) ++counts.ignored;
        if (IoStatus status = writer.report_listed_case(desc, kind); status.failed()) return status;
        if (log) {
            if (IoStatus status = write_log_line(*log, kind, desc.name); status.failed()) return status;
        }
    }
    return writer.end_listing(counts);
}

}  // namespace golden
