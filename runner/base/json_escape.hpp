// JSON string escaping, shared by the JSON report and by whatever else writes
// JSON text (the suite's sandbox settings file).
#pragma once

#include <string>
#include <string_view>

namespace golden {

// Escapes UTF-8 text for use between JSON double quotes: quote and backslash,
// the short escapes \b \t \n \f \r, \u00XX for the other control characters
// and for 127; everything else, non-ASCII bytes included, unchanged.
std::string json_escape(std::string_view text);

}  // namespace golden
