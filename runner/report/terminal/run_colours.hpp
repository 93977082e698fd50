// The colour decision of a run or a listing, made once when it starts and
// handed on: the report sink is built from it, and the cases get the
// sequences that let their own output match the report.
#pragma once

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/report/terminal/report_sink.hpp"

namespace golden {

struct RunColours {
    // Where the report goes: a terminal that colours words exactly when
    // colours are on (chosen and a terminal found), plain standard output
    // otherwise.
    ReportSink sink = ReportSink::plain(standard_output());
    // The sequences a case may colour its output with; all empty unless the
    // report is coloured with escape sequences.
    OutputColours for_cases;
};

// Asks choose_colors and, only when colours are chosen for a console format,
// reads the terminal description of the environment: each once per run. JSON
// and JUnit never colour, and a listing has its colours off.
RunColours decide_run_colours(const RunOptions& options, const Environment& environment);

}  // namespace golden
