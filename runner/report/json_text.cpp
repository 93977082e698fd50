// Plain decimal time rendering.
#include "runner/report/json_text.hpp"

#include <array>
#include <charconv>
#include <string>

namespace golden {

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
