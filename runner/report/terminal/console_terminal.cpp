// Colour changes as console text attributes.
#include "runner/report/terminal/console_terminal.hpp"

namespace golden {

// Passes text through to the byte output and shows colours by setting console attributes. Colour
// calls update the current colours and then apply them; a reset returns to the colours recorded
// here.
ConsoleTerminal::ConsoleTerminal(std::shared_ptr<ByteOutput> output,
                                 std::shared_ptr<WindowsConsole> console)
    : output_(std::move(output)), console_(std::move(console)) {
    if (auto attribute = console_->attributes()) defaults_ = colors_of_attribute(*attribute);
    current_ = defaults_;
}

IoStatus ConsoleTerminal::write(std::string_view bytes) { return output_->write(bytes); }

IoStatus ConsoleTerminal::flush() { return output_->flush(); }

IoResult<bool> ConsoleTerminal::set_foreground(std::uint32_t color) {
    // Only the foreground changes, so the background stays as it was.
    current_.foreground = color;
    apply();
    return true;
}

IoResult<bool> ConsoleTerminal::reset_colors() {
    current_ = defaults_;
    apply();
    return true;
}

// The flush must come first: attributes affect only text that reaches the console afterwards.
void ConsoleTerminal::apply() {
    (void)output_->flush();
    (void)console_->set_attributes(text_attribute(current_));
}

}  // namespace golden
