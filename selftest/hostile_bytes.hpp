// Every kind of byte sequence a tool can print: each single byte, well-formed
// UTF-8 at the edges of its ranges, the non-characters XML cannot hold, and
// each kind of ill-formed sequence (overlong, surrogate, beyond U+10FFFF,
// truncated, stray continuation), plus markup and a long pseudo-random run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace golden::fixture {

inline std::vector<std::string> hostile_byte_sequences() {
    std::vector<std::string> sequences;
    for (int byte = 0; byte < 256; ++byte) sequences.push_back(std::string(1, static_cast<char>(byte)));
    // Every lead byte followed by a continuation byte at each end of its range.
    for (int lead = 0xC0; lead < 256; ++lead) {
        for (int next : {0x80, 0xBF, 0x41}) {
            sequences.push_back({static_cast<char>(lead), static_cast<char>(next), static_cast<char>(next), 'z'});
        }
    }
    const char* const named[] = {
        "\xC2\x80" "\xC2\x9F",          // C1 controls
        "\xDF\xBF" "\xE0\xA0\x80",      // the ends of the two- and three-byte ranges
        "\xED\x9F\xBF" "\xEE\x80\x80",  // around the surrogates
        "\xED\xA0\x80" "\xED\xBF\xBF",  // encoded surrogates
        "\xEF\xB7\x90",                 // U+FDD0, a non-character XML allows
        "\xEF\xBB\xBF" "bom",           // U+FEFF
        "\xEF\xBF\xBD",                 // U+FFFD itself
        "a\xEF\xBF\xBE" "b\xEF\xBF\xBF" "c",  // U+FFFE and U+FFFF
        "\xF0\x90\x80\x80" "\xF4\x8F\xBF\xBF",  // the ends of the four-byte range
        "\xF4\x90\x80\x80",             // beyond U+10FFFF
        "\xC0\x80" "\xE0\x80\x80" "\xF0\x80\x80\x80",  // overlong
        "\xE2\x82" "x" "\xF0\x9F\x98" "y",  // truncated
        "\x80\x80\xBF",                 // stray continuation bytes
        "\xF8\x88\x80\x80\x80" "\xFC\x84\x80\x80\x80\x80",  // old five- and six-byte forms
        "]]>" "<?xml?>" "<![CDATA[" "&amp;" "\"'<>&",
        "\x1B[31mred\x1B[0m\r\n\t\v\f\b",
    };
    for (const char* text : named) sequences.emplace_back(text);
    sequences.push_back(std::string("nul\0inside", 10));
    std::string noise;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1664525u + 1013904223u;
        noise.push_back(static_cast<char>(state >> 24));
    }
    sequences.push_back(noise);
    return sequences;
}

}  // namespace golden::fixture
