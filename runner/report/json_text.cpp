// JSON string escaping and plain decimal time rendering.
#include "runner/report/json_text.hpp"

#include <array>
#include <charconv>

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
    escaped.append(text.substr(run_start));
    return escaped;
}

std::string render_time_seconds(Nanoseconds duration) {
    const auto count = duration.count();
    const auto whole_seconds = count / 1'000'000'000;
    const auto nanos = count % 1'000'000'000;
    return render_time_value(static_cast<double>(nanos) / 1e9 + static_cast<double>(whole_seconds));
}

std::string render_time_value(double value) {
    // Fixed notation without a precision is the shortest round-trip form; the
    // largest double needs 309 digits before the point.
    std::array<char, 400> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                            std::chars_format::fixed);
    if (error != std::errc{}) return "0";  // cannot happen with this buffer size
    return std::string(buffer.data(), end);
}

}  // namespace golden
