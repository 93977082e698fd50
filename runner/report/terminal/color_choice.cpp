// The colour decision and the is-a-terminal test of standard output.
#include "runner/report/terminal/color_choice.hpp"

#include "runner/platform/console.hpp"
#include "runner/platform/files.hpp"
#include "runner/report/terminal/console_pipe_name.hpp"

namespace golden {

bool choose_colors(ColorMode mode, bool no_capture, bool stdout_is_terminal) {
    switch (mode) {
        case ColorMode::Always: return true;
        case ColorMode::Never: return false;
        case ColorMode::Auto: return !no_capture && stdout_is_terminal;
    }
    return false;
}

bool choose_colors(const RunOptions& options) {
    // Only the automatic mode needs to ask the system.
    bool terminal = options.color == ColorMode::Auto && stdout_is_terminal();
    return choose_colors(options.color, options.no_capture, terminal);
}

bool stdout_is_terminal() {
    // A Windows console is recognised through its own calls, or by the name
    // of the pipe a terminal emulator stands behind.
    if (auto console = platform::console()) return console_output_is_terminal(*console);
    return platform::is_terminal(platform::standard_output());
}

}  // namespace golden
