// Choosing the report formatter for a run or a listing.
#pragma once

#include <cstddef>
#include <memory>

#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

// The formatter of a run: pretty, terse, JSON or JUnit by options.format,
// writing to `sink`, which colours words exactly when the run's colour
// decision made it a terminal (decide_run_colours).
std::unique_ptr<ReportFormatter> make_report_formatter(const RunOptions& options, ReportSink sink,
                                                       std::size_t name_width, bool parallel);

// The writer of a listing: JSON lines for json, case lines of the terse
// report for terse, and the pretty listing otherwise (junit included), on
// plain standard output: a listing is never coloured.
std::unique_ptr<ReportFormatter> make_listing_formatter(const RunOptions& options);

}  // namespace golden
