// The report's colour sequences, captured from an EscapeTerminal that writes
// into memory, so that they are exactly what the report itself would write.
#include "runner/report/terminal/output_colours_of.hpp"

#include <memory>

#include "runner/report/terminal/escape_terminal.hpp"

namespace golden {

namespace {

template <class Write>
std::string captured_sequence(const TermDescription& description, Write write) {
    auto memory = std::make_shared<MemoryOutput>();
    EscapeTerminal terminal(memory, description);
    auto written = write(terminal);
    if (!written.ok() || !written.value()) return {};
    return memory->bytes();
}

std::string foreground(const TermDescription& description, ReportColor color) {
    return captured_sequence(description, [color](EscapeTerminal& terminal) {
        return terminal.set_foreground(static_cast<std::uint32_t>(color));
    });
}

}  // namespace

OutputColours escape_output_colours(const TermDescription& description) {
    OutputColours colours;
    colours.reset = captured_sequence(description, [](EscapeTerminal& terminal) { return terminal.reset_colors(); });
    if (colours.reset.empty()) return {};
    colours.red = foreground(description, ReportColor::Red);
    colours.green = foreground(description, ReportColor::Green);
    colours.yellow = foreground(description, ReportColor::Yellow);
    colours.cyan = foreground(description, ReportColor::Cyan);
    return colours;
}

}  // namespace golden
