// line_index: the lines of a text by number, without a copy of the text and
// with 4 bytes a line (8 past 4 GiB), for the edit script's random access to
// output that may hold millions of lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>
#include <vector>

namespace golden::suite {

class LineIndex {
public:
    // Lines end after each line feed; a last line without one is a line too.
    explicit LineIndex(std::string_view text) : text_(text) {
        const bool narrow = text.size() < std::numeric_limits<std::uint32_t>::max();
        std::size_t start = 0;
        while (start < text.size()) {
            if (narrow) narrow_.push_back(static_cast<std::uint32_t>(start));
            else wide_.push_back(start);
            const std::size_t feed = text.find('\n', start);
            start = feed == std::string_view::npos ? text.size() : feed + 1;
        }
    }

    std::size_t size() const { return narrow_.empty() ? wide_.size() : narrow_.size(); }

    // Line i with its line feed, if it has one.
    std::string_view with_feed(std::size_t i) const {
        const std::size_t begin = start(i);
        const std::size_t end = i + 1 < size() ? start(i + 1) : text_.size();
        return text_.substr(begin, end - begin);
    }

private:
    std::size_t start(std::size_t i) const { return narrow_.empty() ? wide_[i] : narrow_[i]; }

    std::string_view text_;
    std::vector<std::uint32_t> narrow_;
    std::vector<std::size_t> wide_;
};

}  // namespace golden::suite
