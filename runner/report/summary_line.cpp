// Writing the summary line with its coloured result word.
#include "runner/report/summary_line.hpp"

#include "runner/report/console_text.hpp"

namespace golden {

void write_summary_line(ReportWriter& out, const RunSummary& summary) {
    out.text("\ntest result: ");
    if (summary.failed == 0) out.word("ok", ReportColor::Green);
    else out.word("FAILED", ReportColor::Red);
    out.text(summary_counts_text(summary));
}

}  // namespace golden
