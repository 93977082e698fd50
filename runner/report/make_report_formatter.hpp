// Choosing the report formatter for a run or a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// The formatter of a run: pretty, terse, JSON or JUnit by options.format, over
// the standard output sink for the terminal the environment names, with
// colours chosen by the options.
std::unique_ptr<ReportFormatter> make_report_formatter(const RunOptions& options, const Environment& environment,
                                                       std::size_t name_width, bool parallel);

// The writer of a listing: JSON lines for json, case lines of the terse
// report for terse, and the pretty listing otherwise (junit included).
// Colours are off.
std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options, const Environment& environment);

}  // namespace golden
