// The colours a case's output may use when the report is coloured with a
// terminal's escape sequences.
#pragma once

#include "runner/cases/output_colours.hpp"
#include "runner/report/terminal/term_description.hpp"

namespace golden {

// The sequences that an EscapeTerminal over `description` writes for red,
// green, yellow, cyan and the reset; all empty when it cannot reset.
OutputColours escape_output_colours(const TermDescription& description);

}  // namespace golden
