// UTF-8 validation and lossy decoding.
#include "runner/base/lossy_text.hpp"

#include <gtest/gtest.h>

namespace golden {
namespace {

struct LossyCase {
    std::string input;
    std::string expected;
};

TEST(LossyText, ReplacesEachMaximalInvalidSubsequenceOnce) {
    const std::string fffd = "\xEF\xBF\xBD";
    const LossyCase cases[] = {
        {"plain", "plain"},
        {"", ""},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF" "b", "a" + fffd + "b"},
        // A truncated three-byte sequence is one maximal subpart.
        {"\xE2\x82" "x", fffd + "x"},
        // Two stray continuation bytes are two replacements.
        {"\x80\x80", fffd + fffd},
        // Surrogates encoded in UTF-8 are ill-formed: ED is its own subpart.
        {"\xED\xA0\x80", fffd + fffd + fffd},
        // Overlong encodings are ill-formed from the lead byte.
        {"\xC0\xAF", fffd + fffd},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\xF0\x9F\x98", fffd},
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd},
        // ASCII is skipped a word at a time: ill-formed bytes on either side
        // of a word boundary, and at the very end, are still found.
        {"1234567\xFF" "abcdefgh", "1234567" + fffd + "abcdefgh"},
        {"12345678\xFF", "12345678" + fffd},
        {"abcdefghijklmnop\xE2\x82\xAC" "qrstuvwxy", "abcdefghijklmnop\xE2\x82\xAC" "qrstuvwxy"},
        {"abcdefghijklmnop\xE2\x82", "abcdefghijklmnop" + fffd},
        {"\xFF" "abcdefghijklmnop\xFE", fffd + "abcdefghijklmnop" + fffd},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(lossy_text(c.input), c.expected) << "input bytes of length " << c.input.size();
        EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
        // The view gives the same text, and copies only what needed replacing.
        LossyTextView view(c.input);
        EXPECT_EQ(view.text(), c.expected);
        EXPECT_EQ(view.text().data() == c.input.data(), c.input == c.expected);
    }
}

TEST(LossyTextView, AMovedViewStillGivesItsLossyCopy) {
    // Short enough to sit inside the string object, which a move copies.
    LossyTextView view(std::string_view("a\xFF"));
    LossyTextView moved = std::move(view);
    EXPECT_EQ(moved.text(), "a\xEF\xBF\xBD");
}

}  // namespace
}  // namespace golden
