// UTF-8 from UTF-16 text (the wide strings of Windows and of its console),
// written without the system's help so that a lone surrogate can be dealt
// with as the caller needs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace golden {

// What becomes of a surrogate without its pair: U+FFFD, or the 3-byte form
// UTF-8 forbids for it (ED A0 80 to ED BF BF), so that the text stays as
// ill-formed as it was.
enum class LoneSurrogate { Replace, Keep };

inline void append_utf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Unit: char16_t, or wchar_t where it holds UTF-16.
template <typename Unit>
std::string utf8_of_utf16(std::basic_string_view<Unit> units, LoneSurrogate lone) {
    auto high = [](std::uint32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; };
    auto low = [](std::uint32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; };
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        std::uint32_t code = static_cast<std::uint16_t>(units[i]);
        if (high(code) && i + 1 < units.size() && low(static_cast<std::uint16_t>(units[i + 1]))) {
            code = 0x10000 + ((code - 0xD800) << 10) + (static_cast<std::uint16_t>(units[i + 1]) - 0xDC00u);
            ++i;
        } else if ((high(code) || low(code)) && lone == LoneSurrogate::Replace) {
            code = 0xFFFD;
        }
        append_utf8(out, code);
    }
    return out;
}

}  // namespace golden
