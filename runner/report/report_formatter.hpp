// ReportFormatter: the one interface between the run driver and the report
// formats (pretty, terse, JSON, JUnit); ReportListener, its base with empty
// defaults for the listeners that hear only some events; and the
// ReportSettings every formatter is given once, when it is made. The
// operations are listed in the order in which they fire and carry only the
// run's events. Every operation runs on the driver's thread; arguments are lent
// for the length of the call, and a formatter that needs them later (JUnit)
// copies what it keeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/base/records.hpp"

namespace golden {

// Counts handed to end_listing.
struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
};

// How a run is to be reported, fixed when the formatter is made. Each format
// reads the settings that concern it.
struct ReportSettings {
    // Benchmark names with the pad-right mark are filled to this width (console).
    std::size_t name_width = 0;
    // Execution times are shown, and coloured against these limits (pretty).
    std::optional<TimeLimits> time_limits = std::nullopt;
    // More than one worker thread: case labels go out with the results (console).
    bool parallel = false;
    // The captured output of passing cases is shown too (--show-output).
    bool show_output = false;
};

class ReportFormatter {
public:
    virtual ~ReportFormatter() = default;

    // Called once before the first listed case of --list.
    virtual IoStatus begin_listing() = 0;
    // Called for each listed case; kind_word is "test" or "benchmark".
    virtual IoStatus report_listed_case(const CaseDescriptor& desc, std::string_view kind_word) = 0;
    // Called once after the last listed case.
    virtual IoStatus end_listing(const ListingCounts& counts) = 0;

    // Called on RunStart, before any case starts.
    virtual IoStatus report_run_start(std::size_t count, std::optional<std::uint64_t> shuffle_seed) = 0;
    // Called when a case is about to be started.
    virtual IoStatus report_case_start(const MarkedDescriptor& desc) = 0;
    // Called once for a case still running at the warning mark.
    virtual IoStatus report_case_timeout(const MarkedDescriptor& desc) = 0;
    // Called for each finished case.
    virtual IoStatus report_case_result(const CompletedCase& completed) = 0;
    // Called once after the last event; answers whether the run succeeded.
    virtual IoResult<bool> report_run_end(const RunSummary& summary) = 0;
};

// The base of a listener that hears a run beside the formatter (the log, the
// slowest cases, the report files) and needs only some of its events: every
// operation it does not override does nothing, and the run's end answers
// success, since a listener has no verdict of its own. The formats derive
// from ReportFormatter itself, so that each one says what it does with every
// event.
class ReportListener : public ReportFormatter {
public:
    IoStatus begin_listing() override { return {}; }
    IoStatus report_listed_case(const CaseDescriptor&, std::string_view) override { return {}; }
    IoStatus end_listing(const ListingCounts&) override { return {}; }
    IoStatus report_run_start(std::size_t, std::optional<std::uint64_t>) override { return {}; }
    IoStatus report_case_start(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_timeout(const MarkedDescriptor&) override { return {}; }
    IoStatus report_case_result(const CompletedCase&) override { return {}; }
    IoResult<bool> report_run_end(const RunSummary&) override { return true; }
};

}  // namespace golden
