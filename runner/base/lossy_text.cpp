// A UTF-8 decoder that follows the "maximal subpart" rule for replacements.
#include "runner/base/lossy_text.hpp"

#include <cstddef>

namespace golden {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Length of the well-formed sequence at `at`, or 0 when it is ill-formed; in
// that case `consumed` is the length of the maximal subpart to replace.
std::size_t sequence_length(std::string_view bytes, std::size_t at, std::size_t& consumed) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
    unsigned char lead = byte(at);
    consumed = 1;
    if (lead < 0x80) return 1;
    std::size_t needed;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        needed = 1;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        needed = 2;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        needed = 3;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    for (std::size_t i = 1; i <= needed; ++i) {
        if (at + i >= bytes.size()) return 0;
        unsigned char next = byte(at + i);
        unsigned char lo = i == 1 ? low : 0x80;
        unsigned char hi = i == 1 ? high : 0xBF;
        if (next < lo || next > hi) return 0;
        consumed = i + 1;
    }
    return needed + 1;
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed;
        std::size_t length = sequence_length(bytes, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string lossy_text(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    std::size_t at = 0;
    while (at < bytes.size()) {
        std::size_t consumed;
        std::size_t length = sequence_length(bytes, at, consumed);
        if (length == 0) {
            text += kReplacement;
            at += consumed;
        } else {
            text.append(bytes.substr(at, length));
            at += length;
        }
    }
    return text;
}

}  // namespace golden
