// ConsoleTerminal: colours by changing the text attributes of a Windows
// console, restoring the colours the console had when the terminal was made.
#pragma once

#include <memory>

#include "runner/report/terminal/console_attributes.hpp"
#include "runner/report/terminal/report_sink.hpp"
#include "runner/platform/console.hpp"

namespace golden {

class ConsoleTerminal final : public ColorTerminal {
public:
    // Records the console's present colours as the defaults; white on black
    // when they cannot be read.
    ConsoleTerminal(std::shared_ptr<ByteOutput> output, std::shared_ptr<WindowsConsole> console);

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override;
    IoResult<bool> set_foreground(std::uint32_t color) override;
    IoResult<bool> reset_colors() override;

    ConsoleColors defaults() const { return defaults_; }
    ConsoleColors current() const { return current_; }

private:
    // Flushes what was written so far, so it keeps the old colours, then
    // sets the attributes of the current colours. Failures only mean the
    // colours do not show, so they are ignored.
    void apply();

    std::shared_ptr<ByteOutput> output_;
    std::shared_ptr<WindowsConsole> console_;
    ConsoleColors defaults_;
    ConsoleColors current_;
};

}  // namespace golden
