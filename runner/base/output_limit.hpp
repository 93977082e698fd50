// How much of one output stream a message, a report or an explanation shows:
// the whole stream when it fits the limit, otherwise its head and its tail
// with a count of the bytes left out between them. Only the shown parts are
// ever rendered, so a stream of hundreds of megabytes costs no copy of itself.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "runner/values/result.hpp"

namespace golden {

// The bytes of one stream shown by default: 1 MiB.
inline constexpr std::size_t kDefaultOutputLimit = std::size_t{1} << 20;
inline constexpr const char* kOutputLimitVariable = "GOLDEN_OUTPUT_LIMIT";

// GOLDEN_OUTPUT_LIMIT's value (bytes, a positive decimal integer); unset or
// empty: the default. An unusable value gives an error text naming the variable.
Result<std::size_t, std::string> parse_output_limit(std::optional<std::string_view> value);

// The limit of the case running on the calling thread, which the run hands
// each case from its settings; the default outside a case.
std::size_t output_limit();

// Gives the calling thread the output limit of the case it runs, for as long
// as the scope lives.
class OutputLimitScope {
public:
    explicit OutputLimitScope(std::size_t limit);
    ~OutputLimitScope();
    OutputLimitScope(const OutputLimitScope&) = delete;
    OutputLimitScope& operator=(const OutputLimitScope&) = delete;

private:
    std::optional<std::size_t> previous_;
};

// What of `bytes` stays in view under `limit`: the first half of the limit
// and the last half, neither of them cut inside a UTF-8 character.
// left_out == 0 means the whole text is in `head` and `tail` is empty.
struct Excerpt {
    std::string_view head;
    std::size_t left_out = 0;
    std::string_view tail;
};
Excerpt excerpt_of(std::string_view bytes, std::size_t limit);

// "[... 12 bytes left out ...]".
std::string left_out_text(std::size_t count);

// The bytes as lossy text; beyond `limit`, the head, a line saying how many
// bytes were left out, and the tail.
std::string shown_text(std::string_view bytes, std::size_t limit);
inline std::string shown_text(std::string_view bytes) { return shown_text(bytes, output_limit()); }

// Text written piece by piece of which only the first and the last half of
// `limit` bytes are kept; what falls between them is counted and dropped as
// it arrives. take() gives the whole text when it fitted, otherwise the head,
// a line saying how many bytes were left out, and the tail.
class BoundedText {
public:
    explicit BoundedText(std::size_t limit);

    void append(std::string_view piece);
    std::string take();

private:
    void drop_excess();

    std::size_t head_budget_;
    std::size_t tail_budget_;
    bool head_closed_ = false;
    std::string head_;
    std::deque<std::string> tail_;
    std::size_t tail_size_ = 0;
    std::size_t left_out_ = 0;
};

}  // namespace golden
