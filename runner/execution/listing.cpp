// Listing the cases: selection without admission, the kind word and counts of
// each case, heard by the listing writer and the log beside it.
#include "runner/execution/listing.hpp"

#include <optional>
#include <utility>

#include "runner/report/report_fan_out.hpp"
#include "runner/selection/selection.hpp"

namespace golden {

namespace {

std::string_view kind_word(const CaseDescriptor& desc) { return is_benchmark(desc) ? "benchmark" : "test"; }

}  // namespace

IoStatus list_cases(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& writer) {
    auto report = report_with_log(writer, options.logfile);
    if (!report.ok()) return std::move(report).error();
    return list_cases_to(options, table, report.value());
}

IoStatus list_cases_to(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& report) {
    if (IoStatus status = report.begin_listing(); status.failed()) return status;

    ListingCounts counts;
    // The table's own entries are listed; only an ignored one that the
    // options take part as not ignored is copied, for as long as it is listed.
    for (const CaseDescriptor& entry : table) {
        if (!is_selected(options, entry)) continue;
        std::optional<CaseDescriptor> copy;
        if (entry.ignore) copy = selected_copy(options, entry);
        const CaseDescriptor& desc = copy ? *copy : entry;
        const std::string_view kind = kind_word(desc);
        ++(is_benchmark(desc) ? counts.benchmarks : counts.tests);
        if (desc.ignore) ++counts.ignored;
        if (IoStatus status = report.report_listed_case(desc, kind); status.failed()) return status;
    }
    return report.end_listing(counts);
}

}  // namespace golden
