// A UTF-8 decoder that follows the "maximal subpart" rule for replacements.
// Captured output can be hundreds of megabytes, so the conversion works in
// linear time: runs of ASCII are skipped eight bytes at a time, valid text is
// copied in one piece, and text with replacements is measured first so that
// the result is allocated once at its final size.
#include "runner/base/lossy_text.hpp"

#include <cstddef>
#include <cstdint>
#include <cstring>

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

// The end of the run of ASCII bytes that starts at `at`.
std::size_t skip_ascii(std::string_view bytes, std::size_t at) {
    constexpr std::uint64_t kHighBits = 0x8080808080808080ull;
    while (at + 8 <= bytes.size()) {
        std::uint64_t word;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        if ((word & kHighBits) != 0) break;
        at += 8;
    }
    while (at < bytes.size() && static_cast<unsigned char>(bytes[at]) < 0x80) ++at;
    return at;
}

// Walks the bytes as pieces: `valid(begin, end)` for each stretch of
// well-formed text, `replaced()` for each maximal ill-formed subpart.
template <class Valid, class Replaced>
void walk_pieces(std::string_view bytes, Valid&& valid, Replaced&& replaced) {
    std::size_t begin = 0;
    std::size_t at = 0;
    while (at < bytes.size()) {
        at = skip_ascii(bytes, at);
        if (at == bytes.size()) break;
        std::size_t consumed;
        std::size_t length = sequence_length(bytes, at, consumed);
        if (length != 0) {
            at += length;
            continue;
        }
        if (at != begin) valid(begin, at);
        replaced();
        at += consumed;
        begin = at;
    }
    if (at != begin) valid(begin, at);
}

}  // namespace

bool is_valid_utf8(std::string_view bytes) {
    std::size_t at = 0;
    while (at < bytes.size()) {
        at = skip_ascii(bytes, at);
        if (at == bytes.size()) break;
        std::size_t consumed;
        std::size_t length = sequence_length(bytes, at, consumed);
        if (length == 0) return false;
        at += length;
    }
    return true;
}

std::string lossy_text(std::string_view bytes) {
    std::size_t size = 0;
    std::size_t replacements = 0;
    walk_pieces(bytes, [&](std::size_t begin, std::size_t end) { size += end - begin; },
                [&] { ++replacements; });
    if (replacements == 0) return std::string(bytes);

    std::string text(size + replacements * kReplacement.size(), '\0');
    char* out = text.data();
    walk_pieces(
        bytes,
        [&](std::size_t begin, std::size_t end) {
            std::memcpy(out, bytes.data() + begin, end - begin);
            out += end - begin;
        },
        [&] {
            std::memcpy(out, kReplacement.data(), kReplacement.size());
            out += kReplacement.size();
        });
    return text;
}

LossyTextView::LossyTextView(std::string_view bytes) {
    if (is_valid_utf8(bytes)) view_ = bytes;
    else copy_ = lossy_text(bytes);
}

}  // namespace golden
