// Conversions between colour numbers and console attribute bits.
#include "runner/report/terminal/console_attributes.hpp"

#include <array>

namespace golden {

namespace {

// Terminal colour order to console bits and back: the two orders differ only
// by swapping the red and blue bits, so the table is its own inverse.
constexpr std::array<std::uint16_t, 8> kSwapRedBlue = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::uint16_t kIntensity = 8;

}  // namespace

std::uint16_t attribute_bits(std::uint32_t color) {
    std::uint16_t bits = kSwapRedBlue[color % 8];
    if (color > 7) bits |= kIntensity;
    return bits;
}

std::uint32_t color_of_bits(std::uint16_t bits) {
    std::uint32_t color = kSwapRedBlue[bits & 7];
    if (bits & kIntensity) color += 8;
    return color;
}

std::uint16_t text_attribute(ConsoleColors colors) {
    return static_cast<std::uint16_t>(attribute_bits(colors.foreground) |
                                      (attribute_bits(colors.background) << 4));
}

ConsoleColors colors_of_attribute(std::uint16_t attribute) {
    return ConsoleColors{color_of_bits(attribute & 0xF),
                         color_of_bits(static_cast<std::uint16_t>((attribute >> 4) & 0xF))};
}

}  // namespace golden
