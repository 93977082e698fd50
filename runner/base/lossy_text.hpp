// UTF-8 checks and the lossy decoding that shows captured bytes as text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace golden {

bool is_valid_utf8(std::string_view bytes);

// The bytes as UTF-8 text, each maximal ill-formed subsequence replaced by one
// U+FFFD (the Unicode standard's recommended practice).
std::string lossy_text(std::string_view bytes);

// The text lossy_text gives, without copying bytes that are valid UTF-8
// already: then it views them (and they must outlive it); otherwise it holds
// the lossy copy.
class LossyTextView {
public:
    explicit LossyTextView(std::string_view bytes);

    std::string_view text() const { return copy_ ? std::string_view(*copy_) : view_; }
    operator std::string_view() const { return text(); }

private:
    std::string_view view_;
    std::optional<std::string> copy_;
};

}  // namespace golden
