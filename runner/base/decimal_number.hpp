// Decimal numbers of the command line and the environment: digits with an
// optional leading "+", read as an unsigned 64-bit value.
#pragma once

#include <cstdint>
#include <string_view>

#include "runner/values/result.hpp"

namespace golden {

enum class NumberError { Empty, TooLarge, InvalidDigit };

// "cannot parse integer from empty string" and so on: the text that option
// error messages embed.
std::string_view describe(NumberError error);

// A text with any character other than a digit (after the optional "+") is
// InvalidDigit, even when its digits alone would also be too large.
Result<std::uint64_t, NumberError> parse_decimal(std::string_view text);

}  // namespace golden
