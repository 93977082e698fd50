// Deciding the run's colours.
#include "runner/report/terminal/run_colours.hpp"

#include "runner/report/terminal/color_choice.hpp"
#include "runner/report/terminal/open_report_sink.hpp"

namespace golden {

RunColours decide_run_colours(const RunOptions& options, const Environment& environment) {
    RunColours colours;
    const bool console_format = options.format == ReportFormat::Pretty || options.format == ReportFormat::Terse;
    // Reading the terminal description costs start-up time, so it is read
    // only when a colour sequence may actually be written; a plain sink
    // writes the same bytes.
    if (options.list || !console_format || !choose_colors(options)) return colours;
    colours.sink = open_report_sink(environment);
    if (ColorTerminal* terminal = colours.sink.terminal()) colours.for_cases = terminal->text_colours();
    return colours;
}

}  // namespace golden
