// Text helpers of the machine-readable reports: JSON string escaping and the
// plain decimal rendering of times that the JSON and JUnit reports share.
#pragma once

#include <string>
#include <string_view>

#include "runner/base/records.hpp"

namespace golden {

// Escapes UTF-8 text for use between JSON double quotes: quote and backslash,
// the short escapes \b \t \n \f \r, \u00XX for the other control characters
// and for 127; everything else, non-ASCII bytes included, unchanged.
std::string json_escape(std::string_view text);

// A duration in seconds, rendered by render_time_value.
std::string render_time_seconds(Nanoseconds duration);

// The shortest decimal that reads back as exactly `value`, in positional
// notation: never an exponent, no trailing zeros, no point for whole numbers
// ("2", "0.5", "0.0000001").
std::string render_time_value(double value);

}  // namespace golden
