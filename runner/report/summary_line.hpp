// The summary line that ends both console reports.
#pragma once

#include "runner/base/records.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

// "\ntest result: ", "ok" in green or "FAILED" in red, then the counts.
IoStatus write_summary_line(ReportSink& sink, const RunSummary& summary, bool colors_on);

}  // namespace golden
