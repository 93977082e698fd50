// EscapeTerminal: colours by writing the escape sequences of a terminal
// description into the output stream.
#pragma once

#include <cstdint>
#include <memory>

#include "runner/report/terminal/report_sink.hpp"
#include "runner/report/terminal/term_description.hpp"

namespace golden {

// The number of colours a description can set: its "colors" number when it
// has both "setaf" and "setab", else 0.
std::uint32_t color_count_of(const TermDescription& description);

class EscapeTerminal final : public ColorTerminal {
public:
    EscapeTerminal(std::shared_ptr<ByteOutput> output, TermDescription description);

    IoStatus write(std::string_view bytes) override;
    IoStatus flush() override;
    // A bright colour (8 to 15) beyond the colour count falls back to its
    // normal one; a colour the description cannot set writes nothing.
    IoResult<bool> set_foreground(std::uint32_t color) override;
    // Writes the first of "sgr0", "sgr" and "op" that the description has.
    IoResult<bool> reset_colors() override;
    // The sequences this terminal writes for the report's colours.
    OutputColours text_colours() const override;

    std::uint32_t color_count() const { return color_count_; }
    const TermDescription& description() const { return description_; }

private:
    IoResult<bool> write_expansion(const char* capability, std::initializer_list<int> parameters);

    std::shared_ptr<ByteOutput> output_;
    TermDescription description_;
    std::uint32_t color_count_;
};

}  // namespace golden
