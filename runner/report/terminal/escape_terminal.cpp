// Foreground and reset sequences taken from a terminal description.
#include "runner/report/terminal/escape_terminal.hpp"

#include "runner/report/terminal/output_colours_of.hpp"
#include "runner/report/terminal/terminfo_library.hpp"

namespace golden {

// Colours text with escape sequences that a terminal description supplies. The colour count is
// worked out once at construction and is zero unless both setaf and setab exist; it then decides
// which foreground requests are honoured. Sequences and plain text go to the same output, so they
// stay in order.
std::uint32_t color_count_of(const TermDescription& description) {
    if (description.string("setaf") == nullptr || description.string("setab") == nullptr) return 0;
    auto colors = description.number("colors");
    if (!colors || *colors < 0) return 0;
    return static_cast<std::uint32_t>(*colors);
}

EscapeTerminal::EscapeTerminal(std::shared_ptr<ByteOutput> output, TermDescription description)
    : output_(std::move(output)),
      description_(std::move(description)),
      color_count_(color_count_of(description_)) {}

IoStatus EscapeTerminal::write(std::string_view bytes) { return output_->write(bytes); }

IoStatus EscapeTerminal::flush() { return output_->flush(); }

IoResult<bool> EscapeTerminal::set_foreground(std::uint32_t color) {
    // Bright colours fall back to their plain forms: with 8 colours, 9 becomes 1, while with 16 it
    // stays 9.
    if (color >= color_count_ && color >= 8 && color <= 15) color -= 8;
    // The count came from an int, so a colour below it fits one.
    if (color_count_ <= color) return false;
    return write_expansion("setaf", {static_cast<int>(color)});
}

IoResult<bool> EscapeTerminal::reset_colors() {
    // The first capability present is used, even if expanding or writing it then fails.
    for (const char* capability : {"sgr0", "sgr", "op"}) {
        if (description_.string(capability) != nullptr) return write_expansion(capability, {});
    }
    return false;
}

IoResult<bool> EscapeTerminal::write_expansion(const char* capability,
                                               std::initializer_list<int> parameters) {
    const std::string* value = description_.string(capability);
    // False means the terminal lacks the capability and nothing was written; an error means
    // expansion or output failed.
    if (value == nullptr) return false;
    auto expanded = expand_capability(capability, *value, parameters);
    if (!expanded) return Err(std::move(expanded).error());
    if (auto error = output_->write(expanded.value()); error.failed()) return Err(std::move(error).error());
    return true;
}

OutputColours EscapeTerminal::text_colours() const { return escape_output_colours(description_); }

}  // namespace golden
