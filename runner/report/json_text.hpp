// The plain decimal rendering of times that the JSON and JUnit reports share.
#pragma once

#include <string>

#include "runner/base/records.hpp"

namespace golden {

// A duration in seconds, rendered by render_time_value.
std::string render_time_seconds(Nanoseconds duration);

// The shortest decimal that reads back as exactly `value`, in positional
// notation: never an exponent, no trailing zeros, no point for whole numbers
// ("2", "0.5", "0.0000001").
std::string render_time_value(double value);

}  // namespace golden
