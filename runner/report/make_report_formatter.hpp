// Choosing the report formatter for a run or a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// The formatter of a run: pretty, terse, JSON or JUnit by options.format, over
// the standard output sink with colours chosen by the options.
std::unique_ptr<ReportFormatter> make_report_formatter(const RunOptions& options, std::size_t name_width,
                                                       bool parallel);

// The writer of a listing: JSON lines for json, case lines of the terse
// report for terse, and the pretty listing otherwise (junit included).
// Colours are off.
std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options);

}  // namespace golden
