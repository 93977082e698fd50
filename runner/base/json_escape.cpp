// JSON string escaping.
#include "runner/base/json_escape.hpp"

namespace golden {

namespace {

// The escape for one byte, or an empty view when the byte is copied as it is.
std::string_view short_escape(unsigned char byte) {
    switch (byte) {
        case '"': return "\\\"";
        case '\\': return "\\\\";
        case '\b': return "\\b";
        case '\t': return "\\t";
        case '\n': return "\\n";
        case '\f': return "\\f";
        case '\r': return "\\r";
        default: return {};
    }
}

bool needs_unicode_escape(unsigned char byte) { return byte < 0x20 || byte == 0x7f; }

}  // namespace

std::string json_escape(std::string_view text) {
    static constexpr char hex_digits[] = "0123456789abcdef";
    std::string escaped;
    escaped.reserve(text.size());
    // The first byte not yet copied. Plain bytes are appended as whole runs: for `a"b` the loop
    // stops at index 1, appends `a` and the escaped quote, and sets this to 2; the append after
    // the loop adds `b`.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const std::string_view escape = short_escape(byte);
        if (escape.empty() && !needs_unicode_escape(byte)) continue;
        escaped.append(text.substr(run_start, i - run_start));
        if (!escape.empty()) {
            escaped.append(escape);
        } else {
            escaped.append("\\u00");
            escaped.push_back(hex_digits[byte >> 4]);
            escaped.push_back(hex_digits[byte & 0xf]);
        }
        run_start = i + 1;
    }
    // When the last byte was escaped, run_start equals the size, which substr accepts, giving an
    // empty view.
    escaped.append(text.substr(run_start));
    return escaped;
}

}  // namespace golden
