// The two writing primitives of the console report. Each piece is flushed as
// soon as it is written, so a person watching sees every result at once.
#pragma once

#include <string_view>

#include "runner/values/io_error.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

// Writes the text unchanged, then flushes.
IoStatus write_text(ReportSink& sink, std::string_view text);

// Writes the text in `color` when colours are on and the sink has a terminal
// (set the foreground, write, reset), else plainly; then flushes.
IoStatus write_word(ReportSink& sink, std::string_view text, ReportColor color, bool colors_on);

}  // namespace golden
