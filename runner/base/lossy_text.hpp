// UTF-8 checks and the lossy decoding that shows captured bytes as text.
#pragma once

#include <string>
#include <string_view>

namespace golden {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one
// U+FFFD (the Unicode standard's recommended practice).
std::string lossy_text(std::string_view bytes);

}  // namespace golden
