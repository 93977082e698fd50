// The formatter of a run or a listing, by the chosen format.
#include "runner/report/make_report_formatter.hpp"

#include "runner/report/json_report.hpp"
#include "runner/report/junit_report.hpp"
#include "runner/report/pretty_report.hpp"
#include "runner/report/terse_report.hpp"

namespace golden {

// The name width and the parallel flag come from the caller; the time limits and show_output come
// from the options. Ownership of the sink passes to the formatter.
std::unique_ptr<ReportFormatter> make_report_formatter(const RunOptions& options, ReportSink sink,
                                                       std::size_t name_width, bool parallel) {
    ReportSettings settings;
    settings.name_width = name_width;
    settings.time_limits = options.time_limits;
    settings.parallel = parallel;
    settings.show_output = options.show_output;
    // Each branch moves sink and settings, which is sound because only one branch runs.
    switch (options.format) {
        case ReportFormat::Pretty: return std::make_unique<PrettyReport>(std::move(sink), std::move(settings));
        case ReportFormat::Terse: return std::make_unique<TerseReport>(std::move(sink), std::move(settings));
        case ReportFormat::Json: return std::make_unique<JsonReport>(std::move(sink), std::move(settings));
        case ReportFormat::Junit: return std::make_unique<JunitReport>(std::move(sink), std::move(settings));
    }
    // Reached only when format holds a value that no case above names.
    return nullptr;
}

// A listing reports no results, so it needs none of the run's settings.
std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options) {
    // Listings go to a plain sink on standard output, whatever the format.
    ReportSink sink = ReportSink::plain(standard_output());
    switch (options.format) {
        case ReportFormat::Json: return std::make_unique<JsonReport>(std::move(sink), ReportSettings{});
        case ReportFormat::Terse: return std::make_unique<TerseReport>(std::move(sink), ReportSettings{});
        // JUnit shares the pretty listing because JunitReport answers every listing operation with
        // an error.
        case ReportFormat::Pretty:
        case ReportFormat::Junit: return std::make_unique<PrettyReport>(std::move(sink), ReportSettings{});
    }
    return nullptr;
}

}  // namespace golden
