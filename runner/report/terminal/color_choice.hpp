// Whether the console report uses colours, and whether standard output is an
// interactive terminal.
#pragma once

#include "runner/base/records.hpp"

namespace golden {

// Always: on. Never: off. Auto: on exactly when output is captured and
// standard output is a terminal.
bool choose_colors(ColorMode mode, bool no_capture, bool stdout_is_terminal);

// The same over the run's options and the process's standard output.
bool choose_colors(const RunOptions& options);

// Whether the process's standard output is an interactive terminal.
bool stdout_is_terminal();

}  // namespace golden
