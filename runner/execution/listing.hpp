// The --list driver: the cases a run with the same options would select,
// handed to a report formatter and, as one more listener, to the log file.
#pragma once

#include <span>

#include "runner/base/case_descriptor.hpp"
#include "runner/values/io_error.hpp"
#include "runner/base/records.hpp"
#include "runner/report/report_formatter.hpp"

namespace golden {

// Lists the selected cases of `table` in table order through `writer`, which
// the caller made for the chosen format. When `options.logfile` is set, the
// file is created or emptied first (an error then leaves the writer untouched)
// and receives "KIND NAME\n" per listed case. Benchmarks stay benchmarks; no
// case function is called. The first error ends the listing and is returned.
IoStatus list_cases(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& writer);

// The same through a report whose log file (if any) is already open.
IoStatus list_cases_to(const RunOptions& options, std::span<const CaseDescriptor> table, ReportFormatter& report);

}  // namespace golden
