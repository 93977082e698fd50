// Writing the summary line with its coloured result word.
#include "runner/report/summary_line.hpp"

#include "runner/report/console_text.hpp"
#include "runner/report/console_write.hpp"

namespace golden {

IoStatus write_summary_line(ReportSink& sink, const RunSummary& summary, bool colors_on) {
    if (auto error = write_text(sink, "\ntest result: "); error.failed()) return error;
    IoStatus word = summary.failed == 0 ? write_word(sink, "ok", ReportColor::Green, colors_on)
                                        : write_word(sink, "FAILED", ReportColor::Red, colors_on);
    if (word.failed()) return word;
    return write_text(sink, summary_counts_text(summary));
}

}  // namespace golden
