// Reading unsigned decimal numbers with the error texts the runner reports.
#include "runner/base/decimal_number.hpp"

#include <algorithm>
#include <limits>

namespace golden {

std::string_view describe(NumberError error) {
    switch (error) {
        case NumberError::Empty: return "cannot parse integer from empty string";
        case NumberError::TooLarge: return "number too large to fit in target type";
        case NumberError::InvalidDigit: return "invalid digit found in string";
    }
    return "invalid digit found in string";
}

Result<std::uint64_t, NumberError> parse_decimal(std::string_view text) {
    if (text.empty()) return Err{NumberError::Empty};
    std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    // A sign alone has no digits: that is an invalid digit, not an empty text.
    bool all_digits = !digits.empty() &&
                      std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!all_digits) return Err{NumberError::InvalidDigit};

    constexpr std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t value = 0;
    for (char c : digits) {
        auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (max - digit) / 10) return Err{NumberError::TooLarge};
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace golden
