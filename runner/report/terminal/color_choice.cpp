// The colour decision and the is-a-terminal test of standard output.
#include "runner/report/terminal/color_choice.hpp"

#include "runner/platform/files.hpp"

#ifdef _WIN32
#include "runner/report/terminal/console_pipe_name.hpp"
#include "runner/report/terminal/windows_console.hpp"
#endif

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
#ifdef _WIN32
    return console_output_is_terminal(*win32_console());
#else
    return platform::is_terminal(platform::standard_output());
#endif
}

}  // namespace golden
