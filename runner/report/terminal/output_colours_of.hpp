// The colours a case's output may use: those of the report when it is
// coloured with a terminal's escape sequences, none otherwise.
#pragma once

#include "runner/base/environment.hpp"
#include "runner/base/records.hpp"
#include "runner/cases/output_colours.hpp"
#include "runner/report/terminal/term_description.hpp"

namespace golden {

// The sequences that an EscapeTerminal over `description` writes for red,
// green, yellow, cyan and the reset; all empty when it cannot reset.
OutputColours escape_output_colours(const TermDescription& description);

// For a pretty or terse report whose colours are on (choose_colors) and whose
// terminal is described by TERM in `environment`. A Windows console colours by
// attributes, which text in a case's output cannot carry, so there the answer
// is none.
OutputColours report_output_colours(const RunOptions& options, const Environment& environment);

}  // namespace golden
