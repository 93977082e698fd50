// Console text attributes and colour numbers: the low four bits of an
// attribute are the foreground (blue 1, green 2, red 4, intensity 8), the
// next four the background, while colour numbers follow the terminal order
// (black, red, green, yellow, blue, magenta, cyan, white, then the bright ones).
#pragma once

#include <cstdint>

namespace golden {

struct ConsoleColors {
    std::uint32_t foreground = 7;
    std::uint32_t background = 0;

    bool operator==(const ConsoleColors&) const = default;
};

// The four attribute bits of colour n, with the intensity bit when n > 7.
std::uint16_t attribute_bits(std::uint32_t color);
// The colour number of four attribute bits.
std::uint32_t color_of_bits(std::uint16_t bits);

// The attribute word that shows `colors`: foreground bits plus background
// bits shifted left by 4.
std::uint16_t text_attribute(ConsoleColors colors);
// The colours an attribute word shows; bits above the low eight are ignored.
ConsoleColors colors_of_attribute(std::uint16_t attribute);

}  // namespace golden
