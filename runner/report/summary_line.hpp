// The summary line that ends both console reports.
#pragma once

#include "runner/base/records.hpp"
#include "runner/report/report_writer.hpp"

namespace golden {

// "\ntest result: ", "ok" in green or "FAILED" in red, then the counts.
void write_summary_line(ReportWriter& out, const RunSummary& summary);

}  // namespace golden
