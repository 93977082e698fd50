// ReportFormatter: the one interface between the run driver and the report
// formats (pretty, terse, JSON, JUnit). The operations are listed in the order
// in which they fire. Every operation runs on the driver's thread; arguments
// are lent for the length of the call, and a formatter that needs them later
// (JUnit) copies what it keeps.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "runner/base/io_error.hpp"
#include "runner/base/records.hpp"

namespace golden {

// Counts handed to end_listing.
struct ListingCounts {
    std::size_t tests = 0;
    std::size_t benchmarks = 0;
    std::size_t ignored = 0;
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
    // Called for each finished case, with the summary as it was before this result.
    virtual IoStatus report_case_result(const CompletedCase& completed, const RunSummary& summary) = 0;
    // Called once after the last event; answers whether the run succeeded.
    virtual IoResult<bool> report_run_end(const RunSummary& summary) = 0;
};

}  // namespace golden
