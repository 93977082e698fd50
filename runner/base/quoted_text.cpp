// Quoting works on decoded code points so that printable non-ASCII text stays
// readable while controls are made visible.
#include "runner/base/quoted_text.hpp"

#include <cstdint>
#include <cstdio>

#include "runner/base/lossy_text.hpp"

namespace golden {

namespace {

// Decodes one code point of well-formed UTF-8 at `at`, advancing it.
std::uint32_t next_code_point(std::string_view text, std::size_t& at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    if (lead < 0x80) {
        at += 1;
        return lead;
    }
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    std::uint32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) code = (code << 6) | (byte(at + i) & 0x3F);
    at += length;
    return code;
}

// Characters shown as escapes: C0 and C1 controls, DEL, and the format and
// separator characters that render invisibly.
bool is_non_printable(std::uint32_t code) {
    if (code < 0x20 || (code >= 0x7F && code < 0xA0)) return true;
    if (code == 0xAD || (code >= 0x200B && code <= 0x200F) || (code >= 0x2028 && code <= 0x202E) ||
        (code >= 0x2060 && code <= 0x2064) || code == 0xFEFF) {
        return true;
    }
    return false;
}

}  // namespace

std::string quoted_text(std::string_view raw) {
    std::string text = lossy_text(raw);
    std::string quoted = "\"";
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t begin = at;
        std::uint32_t code = next_code_point(text, at);
        switch (code) {
            case '"': quoted += "\\\""; continue;
            case '\\': quoted += "\\\\"; continue;
            case '\t': quoted += "\\t"; continue;
            case '\r': quoted += "\\r"; continue;
            case '\n': quoted += "\\n"; continue;
            case '\0': quoted += "\\0"; continue;
            default: break;
        }
        if (is_non_printable(code)) {
            char buffer[16];
            std::snprintf(buffer, sizeof buffer, "\\u{%x}", static_cast<unsigned>(code));
            quoted += buffer;
        } else {
            quoted.append(text, begin, at - begin);
        }
    }
    quoted += "\"";
    return quoted;
}

}  // namespace golden
